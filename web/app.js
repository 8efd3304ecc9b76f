// The dictionary page. Every view is its URL: ?q=TERM (the word search,
// as the command line takes the term), &i=INDEX, &e=PAGE.OFFSET (the open
// entry), ?m=2&q=KANJI-TERM (the kanji search), ?t=N (a front-matter
// text). Links are real links; a click on one changes the URL and the view
// follows it, so back, forward and bookmarks work. All data comes from the
// server's JSON API (/api/...).
'use strict';

const $ = (id) => document.getElementById(id);
const debounce = 150; // ms after the last key before the prefix search
const headlimit = 200; // headwords listed while typing
const entrylimit = 100; // entries of an exact or kanji search

let info = null; // /api/info: the texts and indexes there are
let radicals = null; // /api/radicals, once the picker is opened
let typing = null; // the timer of the prefix search
let asked = 0; // the number of the last search asked for, so late answers are dropped
const cache = new Map();

// ---- the server ----

async function api(path, params) {
  const u = new URL(path, location.origin);
  for (const [k, v] of Object.entries(params || {}))
    if (v !== undefined && v !== null && v !== '') u.searchParams.set(k, v);
  const key = u.pathname + u.search;
  if (cache.has(key)) return cache.get(key);
  const r = await fetch(u);
  const j = await r.json();
  if (!r.ok) throw new Error(j.error || String(r.status));
  if (cache.size > 100) cache.delete(cache.keys().next().value);
  cache.set(key, j);
  return j;
}

// ---- URLs ----

function readurl() {
  const p = new URLSearchParams(location.search);
  return {
    t: p.get('t') || '',
    m: p.get('m') === '2' ? '2' : '1',
    q: p.get('q') || '',
    i: p.get('i') || '',
    e: p.get('e') || '',
  };
}

function makeurl(s) {
  const p = new URLSearchParams();
  if (s.t) {
    p.set('t', s.t);
  } else {
    if (s.m === '2') p.set('m', '2');
    if (s.m !== '2' && s.i && info && s.i !== info.index) p.set('i', s.i);
    if (s.q) p.set('q', s.q);
    if (s.e) p.set('e', s.e);
  }
  const q = p.toString();
  return q ? '?' + q : location.pathname;
}

function go(s, replace) {
  const url = makeurl(s);
  if (url !== location.search && !(url === location.pathname && !location.search))
    history[replace ? 'replaceState' : 'pushState'](null, '', url);
  render();
}

// Clicks on the page's own links change the URL without loading the page
// (a click with a modifier opens a new tab or window, as always).
document.addEventListener('click', (ev) => {
  const a = ev.target.closest('a');
  if (!a || ev.defaultPrevented || ev.button !== 0 || ev.metaKey || ev.ctrlKey || ev.shiftKey || ev.altKey) return;
  if (a.origin !== location.origin || a.pathname !== '/' || a.hasAttribute('download')) return;
  ev.preventDefault();
  history.pushState(null, '', a.search || '/');
  render(a.dataset.focus);
});
window.addEventListener('popstate', () => render());

// ---- small helpers ----

function el(tag, attrs, ...kids) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v === undefined || v === null || v === false) continue;
    if (k === 'text') e.textContent = v;
    else e.setAttribute(k, v === true ? '' : v);
  }
  for (const k of kids) if (k !== null && k !== undefined) e.append(k);
  return e;
}

function status(text, error) {
  const s = $('status');
  s.textContent = text || '';
  s.className = error ? 'error' : '';
}

function hasmenu(id) {
  return info.menus.some((m) => m.id === id);
}

function sizetext(n) {
  return n < 1024 ? n + ' バイト' : n < 1048576 ? (n / 1024).toFixed(1) + ' KB' : (n / 1048576).toFixed(1) + ' MB';
}

// ---- entries ----

const han = /\p{Script=Han}/u;
const hira = /^[\u3041-\u309f\u30fc]+$/u;

// The headword line: in the main text the kanji of the written form (in
// 【】) open their entries of the kanji dictionary; in the kanji dictionary
// the kun readings (hiragana, in 【】) search the main text.
function headline(line, menu) {
  const h = el('h2');
  const m = line.match(/^(.*?【)(.*?)(】.*)$/u);
  if (!m) {
    h.textContent = line;
    return h;
  }
  h.append(m[1]);
  if (menu === '1' && hasmenu('2')) {
    for (const ch of m[2]) {
      if (han.test(ch))
        h.append(el('a', { class: 'kanji', href: makeurl({ m: '2', q: ch }), title: '漢字「言丸」で見る', text: ch }));
      else h.append(ch);
    }
  } else if (menu === '2' && hasmenu('1')) {
    m[2].split('・').forEach((r, k) => {
      if (k > 0) h.append('・');
      if (hira.test(r)) h.append(el('a', { class: 'xref', href: makeurl({ m: '1', q: r }), title: '本文を引く', text: r }));
      else h.append(r);
    });
  } else {
    h.append(m[2]);
  }
  h.append(m[3]);
  return h;
}

// A line of text with its cross-references as links: an arrow (⇒, →, ☞,
// as the dictionary writes them) followed by a word searches it, followed
// by a text position (page.offset, after -m2 one of the kanji
// dictionary) opens the entry there.
const xref = /([⇒→☞])\s*(?:(-m2\s*)?(\d+\.\d+)|([^\s、。，．,.()（）「」『』【】\[\]]+))/gu;

function textline(line, menu) {
  const p = el('p');
  let at = 0;
  for (const m of line.matchAll(xref)) {
    p.append(line.slice(at, m.index + m[1].length));
    const target = m[0].slice(m[1].length);
    let href;
    if (m[3]) href = makeurl({ m: m[2] || menu === '2' ? '2' : '1', e: m[3] });
    else href = makeurl({ m: '1', q: m[4] });
    p.append(el('a', { class: 'xref', href, text: target }));
    at = m.index + m[0].length;
  }
  p.append(line.slice(at));
  return p;
}

// The multimedia files of an entry: pictures the browser displays are
// shown, other files offered for download with their type.
function medialist(links, files) {
  if (!links || !links.length) return null;
  const ul = el('ul', { class: 'media' });
  for (const l of links) {
    const f = files && files[l.file];
    if (!f) {
      ul.append(el('li', {}, l.label + '（このファイルは表示できません）'));
    } else if (f.inpage) {
      ul.append(el('li', {}, el('figure', {},
        el('a', { href: f.url, title: f.name }, el('img', { src: f.url, alt: l.label + ' ' + f.name })),
        el('figcaption', {}, el('a', { href: f.url, class: 'file' }, l.label + ' ' + f.name)))));
    } else {
      ul.append(el('li', {},
        el('a', { href: f.url, download: f.name, class: 'file', type: f.type }, l.label + ' ' + f.name),
        el('span', { class: 'type' }, '　' + f.type + '、' + sizetext(f.size) + '（ダウンロード）')));
    }
  }
  return ul;
}

function showentry(target, entry, files, menu) {
  target.replaceChildren();
  const lines = entry.text.replace(/\n+$/, '').split('\n');
  target.append(headline(lines[0], menu));
  for (const line of lines.slice(1)) target.append(line ? textline(line, menu) : el('p', {}, '\u00a0'));
  const media = medialist(entry.links, files);
  if (media) target.append(media);
  const where = menu === '2' ? '-m2 ' + entry.position : entry.position;
  target.append(el('p', { class: 'pos' }, '位置 ',
    el('a', { href: makeurl({ m: menu, e: entry.position }), title: 'この項目への固定リンク' }, where)));
}

// ---- the word and kanji searches ----

// While typing, a romanised syllable not yet complete (a consonant
// without its vowel, a lone n that may begin one) is left out.
function typedprefix(s) {
  if (s.startsWith('*') || s.endsWith('*')) return s;
  let t = s;
  if (/[^n]n$/.test(t) || t === 'n') t = t.slice(0, -1);
  t = t.replace(/[bcdfghjkmpqrstvwxyz]+$/, '');
  return t ? t + '*' : '';
}

function resultlist(results, s, kanji) {
  const ol = el('ol', { class: kanji ? 'kanji' : null });
  for (const r of results) {
    const head = r.headword || r.text.split('\n')[0];
    const a = el('a', { href: makeurl({ m: s.m, i: s.i, q: s.q, e: r.position }), 'data-pos': r.position, 'data-focus': 'entry' });
    if (kanji) a.append(el('b', {}, [...head][0]), [...head].slice(1).join(''));
    else a.textContent = head;
    if (r.position === s.e) a.setAttribute('aria-current', 'true');
    ol.append(el('li', {}, a));
  }
  return ol;
}

function countline(res) {
  const r = res.result;
  if (res.refused) return '検索語を読めません：' + r.term;
  if (r.count === 0) return '見つかりません：' + (r.key || r.term);
  if (res.more) return r.count + '件中' + res.shown + '件を表示';
  return r.count + '件';
}

async function showposition(s, results, files) {
  const target = $('entry');
  const found = results && results.find((r) => r.position === s.e && r.text);
  if (found) return showentry(target, found, files, s.m);
  try {
    const res = await api('/api/search', { m: s.m, q: s.e });
    const e = res.result.results[0];
    if (!e) {
      target.replaceChildren(el('p', {}, 'この位置に項目はありません：' + s.e));
      return;
    }
    showentry(target, e, res.files, s.m);
  } catch (err) {
    status('読み込めません：' + err.message, true);
  }
}

async function runsearch(s) {
  const n = ++asked;
  const kanji = s.m === '2';
  const exact = kanji || !s.q.includes('*');
  const params = { m: s.m, i: kanji ? '' : s.i, q: s.q, mode: exact ? 'entries' : 'headwords', limit: exact ? entrylimit : headlimit };
  let res;
  try {
    res = await api('/api/search', params);
  } catch (err) {
    if (n === asked) status('検索できません：' + err.message, true);
    return;
  }
  if (n !== asked) return;
  const r = res.result;
  const box = $('results');
  box.replaceChildren(el('p', { class: 'count' }, countline(res)), resultlist(r.results, s, kanji));
  status(r.errors.length ? r.errors.join(' ') : '', r.errors.length > 0);
  if (s.e) return showposition(s, r.results, res.files);
  if (exact && r.results.length) return showentry($('entry'), r.results[0], res.files, s.m);
  $('entry').replaceChildren();
}

// The term typed so far, searched by prefix (or as typed, with a *).
function ontyping() {
  clearTimeout(typing);
  typing = setTimeout(() => {
    const typed = $('q').value.trim();
    const s = readurl();
    s.q = typed ? typedprefix(typed) : '';
    s.e = '';
    if (!typed) {
      go(s, true);
      return;
    }
    if (!s.q) return; // only part of a syllable so far
    history.replaceState(null, '', makeurl(s));
    runsearch(s);
  }, debounce);
}

function kanjiterm() {
  const read = $('kread').value.trim();
  const strokes = $('kstrokes').value.trim();
  const pick = $('kradbtn').dataset.field || '';
  const radstrokes = $('kradstrokes').value.trim();
  const third = pick || radstrokes;
  let q = read;
  if (strokes || third) q += '/' + strokes;
  if (third) q += '/' + third;
  return q;
}

function setradical(field, name) {
  const b = $('kradbtn');
  b.dataset.field = field || '';
  $('kradname').textContent = name || '指定なし';
  for (const x of $('radpicker').querySelectorAll('button'))
    x.setAttribute('aria-pressed', String(x.dataset.field === field));
  if (field) $('kradstrokes').value = '';
}

function radicalname(field) {
  if (!field || !radicals) return field;
  const r = radicals.radicals.find((x) => '.' + x.number === field);
  return r ? r.label : field;
}

// The form of the kanji search from its term: reading/strokes/radical.
function fillkanji(q) {
  const [read = '', strokes = '', third = ''] = q.split('/');
  $('kread').value = read;
  $('kstrokes').value = strokes;
  if (/^\d+$/.test(third)) {
    $('kradstrokes').value = third;
    setradical('', '');
  } else {
    $('kradstrokes').value = '';
    setradical(third, radicalname(third));
  }
}

async function loadradicals() {
  if (!radicals) radicals = await api('/api/radicals');
  return radicals;
}

// The radical picker: the radical list grouped by the strokes of the
// radical; each radical a button (Tab and Enter reach it).
async function buildpicker() {
  const box = $('radpicker');
  if (box.childElementCount) return;
  let list;
  try {
    list = (await loadradicals()).radicals.filter((r) => r.searchable);
  } catch (err) {
    box.textContent = '部首一覧を読めません：' + err.message;
    return;
  }
  const groups = new Map();
  for (const r of list) {
    const k = r.strokes || 0;
    if (!groups.has(k)) groups.set(k, []);
    groups.get(k).push(r);
  }
  const keys = [...groups.keys()].sort((a, b) => (a || 99) - (b || 99));
  // A form of a radical is listed under the radical's character: where a
  // character stands for more than one, the buttons also name them.
  const seen = new Map();
  for (const r of list) {
    const g = r.label.split(/[\u3000 ]+/)[0];
    seen.set(g, (seen.get(g) || 0) + 1);
  }
  for (const k of keys) {
    box.append(el('h3', {}, k ? k + '画' : '画数不明'));
    const row = el('div', { role: 'group', 'aria-label': k ? k + '画の部首' : '画数不明の部首' });
    for (const r of groups.get(k)) {
      const [glyph, name] = r.label.split(/[\u3000 ]+/);
      const b = el('button', { type: 'button', 'data-field': '.' + r.number, title: (name || glyph) + '（' + r.number + '）', 'aria-label': r.label, 'aria-pressed': 'false' },
        glyph, seen.get(glyph) > 1 && name ? el('small', {}, name) : null);
      b.addEventListener('click', () => {
        setradical('.' + r.number, r.label);
        togglepicker(false);
        searchkanji(false);
      });
      row.append(b);
    }
    box.append(row);
  }
  setradical($('kradbtn').dataset.field || '', $('kradname').textContent);
}

async function togglepicker(open) {
  const box = $('radpicker');
  const show = open === undefined ? box.hidden : open;
  box.hidden = !show;
  $('kradbtn').setAttribute('aria-expanded', String(show));
  if (show) {
    await buildpicker();
    const first = box.querySelector('button[aria-pressed="true"]') || box.querySelector('button');
    if (first) first.focus();
  } else {
    $('kradbtn').focus();
  }
}

function searchkanji(replace) {
  const q = kanjiterm();
  go({ m: '2', q }, replace);
}

// ---- views ----

function showmenus(s) {
  const nav = $('menus');
  nav.replaceChildren();
  for (const m of info.menus) {
    const href = m.id === '1' ? '/' : m.id === '2' ? '?m=2' : '?t=' + m.id;
    const current = s.t ? s.t === m.id : !s.t && s.m === m.id;
    nav.append(el('a', { href, 'aria-current': current ? 'page' : null }, m.title));
  }
}

async function showtext(id) {
  const art = $('text');
  art.replaceChildren();
  let res;
  try {
    res = await api('/api/text', { m: id });
  } catch (err) {
    status('読み込めません：' + err.message, true);
    return;
  }
  document.title = res.title + ' — 言丸';
  // A page's paragraphs are separated by empty lines; the text's first
  // paragraph is its title.
  for (const page of res.pages) {
    if (page.errors) {
      status(page.errors.join(' '), true);
      continue;
    }
    const sec = el('section');
    const paras = page.text.replace(/\n+$/, '').split(/\n[ \t\u3000]*\n/);
    for (const para of paras) {
      const lines = para.split('\n');
      if (!art.childElementCount && !sec.childElementCount) sec.append(el('h2', {}, lines.join(' ')));
      else sec.append(el('p', {}, ...lines.flatMap((l, j) => (j ? [el('br'), l] : [l]))));
    }
    const media = medialist(page.links, res.files);
    if (media) sec.append(media);
    art.append(sec);
  }
  status('');
}

async function render(focus) {
  const s = readurl();
  showmenus(s);
  status('');
  $('searchview').hidden = !!s.t;
  $('textview').hidden = !s.t;
  if (s.t) {
    await showtext(s.t);
    $('text').focus();
    return;
  }
  const kanji = s.m === '2' && hasmenu('2');
  if (s.m === '2' && !kanji) s.m = '1';
  $('wordform').hidden = kanji;
  $('kanjiform').hidden = !kanji;
  document.title = kanji ? '漢字 — 言丸' : s.q ? s.q + ' — 言丸' : '言丸';
  if (kanji) {
    if (info.radicals) await loadradicals().catch(() => null);
    fillkanji(s.q);
  } else {
    if (!s.i) s.i = info.index;
    $('idx').value = s.i;
    if (document.activeElement !== $('q') || focus) {
      $('q').value = s.q.startsWith('*') ? s.q : s.q.replace(/\*$/, '');
    }
  }
  if (!s.q) {
    // A position alone (a permalink, a cross-reference) shows its entry.
    $('results').replaceChildren();
    $('entry').replaceChildren();
    if (s.e) await showposition(s);
    else if (!kanji && !focus) $('q').focus();
    if (s.e && focus === 'entry') $('entry').focus();
    return;
  }
  await runsearch(s);
  if (focus === 'entry') $('entry').focus();
}

// ---- keyboard ----

function resultlinks() {
  return [...$('results').querySelectorAll('a')];
}

function searchbox() {
  return $('kanjiform').hidden ? $('q') : $('kread');
}

document.addEventListener('keydown', (ev) => {
  const t = ev.target;
  const inField = t.matches('input, select, textarea');
  if (ev.key === '/' && !inField && !ev.ctrlKey && !ev.metaKey && !ev.altKey) {
    ev.preventDefault();
    if ($('searchview').hidden) go({ m: '1' });
    searchbox().focus();
    searchbox().select();
    return;
  }
  if (ev.key === 'Escape') {
    if (!$('radpicker').hidden) return togglepicker(false);
    if (!$('searchview').hidden) searchbox().focus();
    return;
  }
  const links = resultlinks();
  const at = links.indexOf(t);
  if (ev.key === 'ArrowDown' && (t === $('q') || t === $('kread')) && links.length) {
    ev.preventDefault();
    (links.find((a) => a.getAttribute('aria-current')) || links[0]).focus();
  } else if (at >= 0 && (ev.key === 'ArrowDown' || ev.key === 'ArrowUp')) {
    ev.preventDefault();
    const next = at + (ev.key === 'ArrowDown' ? 1 : -1);
    if (next < 0) searchbox().focus();
    else if (next < links.length) links[next].focus();
  } else if (at >= 0 && (ev.key === 'Home' || ev.key === 'End')) {
    ev.preventDefault();
    links[ev.key === 'Home' ? 0 : links.length - 1].focus();
  } else if (at >= 0 && ev.key === 'ArrowRight') {
    ev.preventDefault();
    $('entry').focus();
  } else if (t === $('entry') && ev.key === 'ArrowLeft') {
    const cur = links.find((a) => a.getAttribute('aria-current')) || links[0];
    if (cur) cur.focus();
  }
});

// ---- start ----

async function start() {
  try {
    info = await api('/api/info');
  } catch (err) {
    status('辞書の情報を読めません：' + err.message, true);
    return;
  }
  const sel = $('idx');
  for (const x of info.indexes) sel.append(el('option', { value: x.id }, x.title));
  sel.hidden = info.indexes.length < 2;
  if (!info.radicals) $('kradbtn').hidden = true;

  // While an input method composes, the text is not yet what is meant.
  $('q').addEventListener('input', (ev) => {
    if (!ev.isComposing) ontyping();
  });
  $('q').addEventListener('compositionend', ontyping);
  $('wordform').addEventListener('submit', (ev) => {
    ev.preventDefault();
    clearTimeout(typing);
    const typed = $('q').value.trim();
    if (!typed) return;
    go({ m: '1', i: sel.value, q: typed });
  });
  sel.addEventListener('change', () => {
    const s = readurl();
    s.i = sel.value;
    s.e = '';
    go(s);
  });
  $('kanjiform').addEventListener('submit', (ev) => {
    ev.preventDefault();
    searchkanji(false);
  });
  $('kradbtn').addEventListener('click', () => togglepicker());
  $('kstrokes').addEventListener('change', () => kanjiterm() && searchkanji(false));
  $('kradstrokes').addEventListener('change', () => {
    if ($('kradstrokes').value) setradical('', '');
    if (kanjiterm()) searchkanji(false);
  });
  await render();
}

start();
