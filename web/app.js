// The dictionary page. Every view is its URL: ?q=TERM (the word search,
// as the command line takes the term), &i=INDEX, &e=PAGE.OFFSET (the open
// entry), &f=text (the full-text search), ?m=2&q=KANJI-TERM (the kanji
// search), ?t=N (a front-matter text), ?v=saved (history and favourites),
// ?v=scan&q=SENTENCE (the words of a sentence). Links are real links; a
// click on one changes the URL and the view follows it, so back, forward
// and bookmarks work. All data comes from the server's JSON API (/api/...);
// what the reader keeps (theme, language, history, favourites, the Anki
// deck) stays in this browser's localStorage. Study cards go straight from
// the page to AnkiConnect, whose own origin list decides whether it takes
// them.
'use strict';

const $ = (id) => document.getElementById(id);
const debounce = 150; // ms after the last key before the prefix search
const pagesize = 30; // results asked for at a time; "more" asks for the next
const historymax = 200; // lookups kept
const handpoints = 16; // points kept of each stroke drawn
const handstrokes = 32; // strokes sent at most

let info = null; // /api/info: the texts, indexes and features there are
let radicals = null; // /api/radicals, once the picker is opened
let typing = null; // the timer of the prefix search
let asked = 0; // the number of the last search asked for, so late answers are dropped
let shown = null; // the search on screen: its view, request, results and files
const cache = new Map();

// ---- what the reader keeps ----

const store = {
  get(k, d) {
    try {
      const v = localStorage.getItem('kotomaru.' + k);
      return v === null ? d : JSON.parse(v);
    } catch (err) {
      return d;
    }
  },
  set(k, v) {
    try {
      localStorage.setItem('kotomaru.' + k, JSON.stringify(v));
    } catch (err) {
      // a full or refused storage keeps nothing, and the page goes on
    }
  },
};

// ---- the interface's two languages (the dictionary's texts stay as they are) ----

const texts = {
  ja: {
    nav: 'テキスト', smode: '検索の種類', modeword: '見出し', modetext: '本文', q: '検索語',
    qph: '読みを入力（kotoba、ことば、*maru）', idx: '索引',
    qhelp: '入力すると前方一致、Enter で完全一致、先頭の * で後方一致。',
    qhelptext: '本文全体から語句を探します。',
    kread: '読み・漢字', kstrokes: '総画数', kradstrokes: '部首画数', radical: '部首：', noradical: '指定なし',
    hand: '手書き', go: '検索', radicals: '部首', canvas: '漢字を書く欄', undo: '一画戻す', clear: '消す',
    cands: '候補', handtip: '漢字を一画ずつ書くと、ここに候補が出ます。',
    handoff: 'このサーバーには手書き認識（zinnia のモデル tegaki-zinnia-japanese）がインストールされていません。',
    handnone: '辞書にある候補はありません。', handfail: '手書きを読めません：',
    results: '検索結果', stars: 'お気に入り', history: '履歴', saved: '履歴・お気に入り',
    export: 'TSVで書き出す', import: 'TSVを読み込む', histclear: '履歴を消す', scan: '文を読む',
    scanlabel: '文を貼り付けると、その語を一つずつ引けます。', scango: '語に分ける',
    scannone: '辞書にある語は見つかりません。',
    ankititle: 'Ankiに送るカード', deck: 'デッキ', notetype: 'ノートタイプ', ankisend: '送る', cancel: 'やめる',
    addanki: 'Ankiに追加', ankiset: 'デッキを選ぶ', star: 'お気に入りに追加', unstar: 'お気に入りから外す',
    dark: 'ダーク', darkon: 'ダークテーマ（オン）', darkoff: 'ダークテーマ（オフ）',
    langname: '日本語', other: 'English',
    keys: [['/', '検索欄'], ['↓↑', '結果を選ぶ'], ['Enter', '開く'], ['→', '本文へ'], ['Esc', '検索欄へ戻る']],
    count: (n) => n + '件', countmore: (n, k) => n + '件中' + k + '件を表示', more: 'さらに表示',
    notfound: '見つかりません：', refused: '検索語を読めません：', cantsearch: '検索できません：',
    cantload: '読み込めません：', noinfo: '辞書の情報を読めません：', noentryat: 'この位置に項目はありません：',
    position: '位置 ', permalink: 'この項目への固定リンク', kanjilink: '漢字の項目を見る', kunlink: '本文を引く',
    strokes: (n) => n + '画', nostrokes: '画数不明', radgroup: (n) => n + '画の部首', radunknown: '画数不明の部首',
    cantradicals: '部首一覧を読めません：', fileoff: '（このファイルは表示できません）', download: 'ダウンロード',
    bytes: ' バイト', deinote: (t, b, r) => t + ' → ' + b + (r ? '：' + r : ''),
    // The reasons of a deinflection, as the program's printed note names them.
    reasons: (list) => list.map((r) => ({
      polite: '丁寧', negative: '否定', past: '過去', te: 'て形', continuous: '継続',
      completion: '完了', causative: '使役', passive: '受身', potential: '可能', want: '希望',
      conditional: '仮定', volitional: '意志', imperative: '命令', adverbial: '連用',
      noun: '名詞化', seeming: '様態',
    })[r] || r).join('・'),
    emptyhist: '履歴はまだありません。', emptystars: 'お気に入りはまだありません。',
    imported: (n) => n + '件を読み込みました。', remove: '外す', common: 'よく使われる語',
    ankinoanswer: (u) => 'AnkiConnect（' + u + '）が応答しません。Anki を起動し、アドオン AnkiConnect が入っていることを確かめてください。',
    ankirefused: (u, o) => 'AnkiConnect（' + u + '）がこのページ（' + o + '）からの接続を断りました。Anki の「ツール → アドオン → AnkiConnect → 設定」で webCorsOriginList に "' + o + '" を加えて Anki を再起動するか、下のボタンで Anki に許可を求めてください。',
    ankiask: 'Anki に許可を求める', ankidenied: 'Anki で許可されませんでした。',
    ankiadded: (d) => 'デッキ「' + d + '」にカードを追加しました。', ankierror: (m) => 'Anki がカードを受け付けませんでした：' + m,
    ankisending: 'Anki に送っています…', ankiwait: 'Anki の画面で許可してください…',
  },
  en: {
    nav: 'Texts', smode: 'Search in', modeword: 'Headwords', modetext: 'Full text', q: 'Search term',
    qph: 'Type a reading (kotoba, ことば, *maru)', idx: 'Index',
    qhelp: 'Typing searches by prefix, Enter by exact match, a leading * by suffix.',
    qhelptext: 'Finds words and phrases anywhere in the text.',
    kread: 'Reading or kanji', kstrokes: 'Strokes', kradstrokes: 'Radical strokes', radical: 'Radical: ', noradical: 'any',
    hand: 'Handwriting', go: 'Search', radicals: 'Radicals', canvas: 'Drawing area for a kanji', undo: 'Undo stroke', clear: 'Clear',
    cands: 'Candidates', handtip: 'Draw a kanji stroke by stroke; candidates appear here.',
    handoff: 'Handwriting recognition is not installed on this server (zinnia\'s model, tegaki-zinnia-japanese).',
    handnone: 'No candidate the dictionary holds.', handfail: 'Cannot read the drawing: ',
    results: 'Results', stars: 'Favourites', history: 'History', saved: 'History & favourites',
    export: 'Export as TSV', import: 'Import TSV', histclear: 'Clear history', scan: 'Read a sentence',
    scanlabel: 'Paste a sentence to look up its words one by one.', scango: 'Find the words',
    scannone: 'No word of the dictionary found.',
    ankititle: 'Card for Anki', deck: 'Deck', notetype: 'Note type', ankisend: 'Send', cancel: 'Cancel',
    addanki: 'Add to Anki', ankiset: 'Choose deck', star: 'Add to favourites', unstar: 'Remove from favourites',
    dark: 'Dark', darkon: 'Dark theme (on)', darkoff: 'Dark theme (off)',
    langname: 'English', other: '日本語',
    keys: [['/', 'search box'], ['↓↑', 'choose a result'], ['Enter', 'open'], ['→', 'into the entry'], ['Esc', 'back to the box']],
    count: (n) => n + (n === 1 ? ' result' : ' results'), countmore: (n, k) => k + ' of ' + n + ' shown', more: 'More',
    notfound: 'Not found: ', refused: 'Cannot read the term: ', cantsearch: 'Cannot search: ',
    cantload: 'Cannot load: ', noinfo: 'Cannot read the dictionary: ', noentryat: 'No entry at ',
    position: 'Position ', permalink: 'Link to this entry', kanjilink: 'Open the kanji entry', kunlink: 'Look it up in the main text',
    strokes: (n) => n + (n === 1 ? ' stroke' : ' strokes'), nostrokes: 'Strokes unknown',
    radgroup: (n) => 'Radicals of ' + n + (n === 1 ? ' stroke' : ' strokes'), radunknown: 'Radicals of unknown strokes',
    cantradicals: 'Cannot read the radicals: ', fileoff: ' (this file cannot be shown)', download: 'download',
    bytes: ' bytes', deinote: (t, b, r) => t + ' → ' + b + (r ? ': ' + r : ''),
    reasons: (list) => list.map((r) => ({ te: 'te-form', want: 'desire', noun: 'noun form' })[r] || r).join(', '),
    emptyhist: 'No lookups yet.', emptystars: 'No favourites yet.',
    imported: (n) => n + ' imported.', remove: 'Remove', common: 'a common word',
    ankinoanswer: (u) => 'AnkiConnect does not answer at ' + u + '. Start Anki and check that the AnkiConnect add-on is installed.',
    ankirefused: (u, o) => 'AnkiConnect at ' + u + ' refused this page (' + o + '). In Anki, open Tools → Add-ons → AnkiConnect → Config, add "' + o + '" to webCorsOriginList and restart Anki, or ask Anki for permission with the button below.',
    ankiask: 'Ask Anki for permission', ankidenied: 'Anki did not allow this page.',
    ankiadded: (d) => 'Card added to the deck "' + d + '".', ankierror: (m) => 'Anki did not take the card: ' + m,
    ankisending: 'Sending to Anki…', ankiwait: 'Allow it in Anki\'s window…',
  },
};

function uilang() {
  const kept = store.get('lang', null);
  if (kept === 'ja' || kept === 'en') return kept;
  const want = (navigator.languages && navigator.languages[0]) || navigator.language || 'ja';
  return want.toLowerCase().startsWith('ja') ? 'ja' : 'en';
}
let lang = uilang();
function tr(key, ...args) {
  const v = texts[lang][key];
  return typeof v === 'function' ? v(...args) : v;
}

function applylang() {
  lang = uilang();
  document.documentElement.lang = lang;
  for (const e of document.querySelectorAll('[data-t]')) e.textContent = tr(e.dataset.t);
  for (const e of document.querySelectorAll('[data-t-label]')) e.setAttribute('aria-label', tr(e.dataset.tLabel));
  for (const e of document.querySelectorAll('[data-t-placeholder]')) e.placeholder = tr(e.dataset.tPlaceholder);
  const b = $('langbtn');
  b.textContent = tr('other');
  b.lang = lang === 'ja' ? 'en' : 'ja';
  $('keys').replaceChildren(...tr('keys').flatMap(([k, what], n) =>
    [n ? '　' : '', ...[...k.matchAll(/Enter|Esc|./gu)].map((m) => el('kbd', {}, m[0])), ' ' + what]));
  applytheme();
}

// ---- dark and light ----

const darkquery = window.matchMedia('(prefers-color-scheme: dark)');
function theme() {
  const kept = store.get('theme', null);
  return kept === 'dark' || kept === 'light' ? kept : darkquery.matches ? 'dark' : 'light';
}
function applytheme() {
  const t = theme();
  document.documentElement.dataset.theme = t;
  const b = $('themebtn');
  b.setAttribute('aria-pressed', String(t === 'dark'));
  b.title = tr(t === 'dark' ? 'darkon' : 'darkoff');
  $('themeicon').textContent = t === 'dark' ? '☾' : '☀';
  $('themetext').textContent = tr('dark');
  if (!$('handpanel').hidden) drawink(); // the ink is of the theme's colour
}
darkquery.addEventListener('change', applytheme);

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

function has(feature) {
  return !!(info && Array.isArray(info.features) && info.features.includes(feature));
}

// ---- URLs ----

function readurl() {
  const p = new URLSearchParams(location.search);
  return {
    t: p.get('t') || '',
    v: p.get('v') || '',
    m: p.get('m') === '2' ? '2' : '1',
    q: p.get('q') || '',
    i: p.get('i') || '',
    e: p.get('e') || '',
    f: p.get('f') === 'text' ? 'text' : '',
  };
}

function makeurl(s) {
  const p = new URLSearchParams();
  if (s.t) {
    p.set('t', s.t);
  } else if (s.v) {
    p.set('v', s.v);
    if (s.q) p.set('q', s.q);
  } else {
    if (s.m === '2') p.set('m', '2');
    if (s.m !== '2' && s.i && info && s.i !== info.index) p.set('i', s.i);
    if (s.m !== '2' && s.f) p.set('f', s.f);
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
  return n < 1024 ? n + tr('bytes') : n < 1048576 ? (n / 1024).toFixed(1) + ' KB' : (n / 1048576).toFixed(1) + ' MB';
}

// ---- EDICT's codes: the parts of speech and usage notes of the
// EDICT-built dictionary, as short labels that say what they mean ----

const codes = new Map(Object.entries({
  n: ['名詞', 'noun'], 'n-adv': ['副詞的名詞', 'adverbial noun'], 'n-suf': ['接尾名詞', 'noun, used as a suffix'],
  'n-pref': ['接頭名詞', 'noun, used as a prefix'], 'n-t': ['時を表す名詞', 'noun (temporal)'],
  'n-pr': ['固有名詞', 'proper noun'], pn: ['代名詞', 'pronoun'], num: ['数詞', 'numeric'], ctr: ['助数詞', 'counter'],
  vs: ['する動詞', 'noun or participle taking する'], 'vs-s': ['する動詞（特殊）', 'suru verb, special class'],
  'vs-i': ['する動詞（不規則）', 'suru verb, included'], 'vs-c': ['す動詞', 'su verb, precursor of suru'],
  vz: ['ずる動詞', 'ichidan verb, zuru (alternative form of -jiru)'], vk: ['カ変動詞', 'kuru verb, special class'],
  vn: ['ナ変動詞', 'irregular nu verb'], vr: ['ラ変動詞', 'irregular ru verb, plain form ends with -ri'],
  v1: ['一段動詞', 'ichidan verb'], 'v1-s': ['一段動詞（くれる型）', 'ichidan verb, kureru special class'],
  v5r: ['五段動詞（ら行）', 'godan verb with ru ending'], 'v5r-i': ['五段動詞（ら行・不規則）', 'godan verb with ru ending, irregular'],
  v5s: ['五段動詞（さ行）', 'godan verb with su ending'], v5k: ['五段動詞（か行）', 'godan verb with ku ending'],
  'v5k-s': ['五段動詞（行く）', 'godan verb, iku/yuku special class'], v5u: ['五段動詞（わ行）', 'godan verb with u ending'],
  'v5u-s': ['五段動詞（わ行・特殊）', 'godan verb with u ending, special class'], v5m: ['五段動詞（ま行）', 'godan verb with mu ending'],
  v5t: ['五段動詞（た行）', 'godan verb with tsu ending'], v5g: ['五段動詞（が行）', 'godan verb with gu ending'],
  v5b: ['五段動詞（ば行）', 'godan verb with bu ending'], v5n: ['五段動詞（な行）', 'godan verb with nu ending'],
  v5aru: ['五段動詞（ある型）', 'godan verb, -aru special class'],
  v4r: ['四段動詞（ら行）', 'yodan verb with ru ending (archaic)'], v4k: ['四段動詞（か行）', 'yodan verb with ku ending (archaic)'],
  v4h: ['四段動詞（は行）', 'yodan verb with hu/fu ending (archaic)'], v4s: ['四段動詞（さ行）', 'yodan verb with su ending (archaic)'],
  v4t: ['四段動詞（た行）', 'yodan verb with tsu ending (archaic)'], v4b: ['四段動詞（ば行）', 'yodan verb with bu ending (archaic)'],
  'v2d-s': ['下二段動詞（だ行）', 'nidan verb (lower class) with dzu ending (archaic)'],
  'v2m-s': ['下二段動詞（ま行）', 'nidan verb (lower class) with mu ending (archaic)'],
  'v2r-s': ['下二段動詞（ら行）', 'nidan verb (lower class) with ru ending (archaic)'],
  'v2h-s': ['下二段動詞（は行）', 'nidan verb (lower class) with hu/fu ending (archaic)'],
  'v2t-s': ['下二段動詞（た行）', 'nidan verb (lower class) with tsu ending (archaic)'],
  'v2k-s': ['下二段動詞（か行）', 'nidan verb (lower class) with ku ending (archaic)'],
  'v2y-s': ['下二段動詞（や行）', 'nidan verb (lower class) with yu ending (archaic)'],
  'v2n-s': ['下二段動詞（な行）', 'nidan verb (lower class) with nu ending (archaic)'],
  'v2a-s': ['下二段動詞（あ行）', 'nidan verb with u ending (archaic)'],
  'v2z-s': ['下二段動詞（ざ行）', 'nidan verb (lower class) with zu ending (archaic)'],
  'v2s-s': ['下二段動詞（さ行）', 'nidan verb (lower class) with su ending (archaic)'],
  'v2t-k': ['上二段動詞（た行）', 'nidan verb (upper class) with tsu ending (archaic)'],
  'v2h-k': ['上二段動詞（は行）', 'nidan verb (upper class) with hu/fu ending (archaic)'],
  'v2y-k': ['上二段動詞（や行）', 'nidan verb (upper class) with yu ending (archaic)'],
  'v2r-k': ['上二段動詞（ら行）', 'nidan verb (upper class) with ru ending (archaic)'],
  'v2g-k': ['上二段動詞（が行）', 'nidan verb (upper class) with gu ending (archaic)'],
  'v2k-k': ['上二段動詞（か行）', 'nidan verb (upper class) with ku ending (archaic)'],
  'v2b-k': ['上二段動詞（ば行）', 'nidan verb (upper class) with bu ending (archaic)'],
  vt: ['他動詞', 'transitive verb'], vi: ['自動詞', 'intransitive verb'], 'aux-v': ['助動詞', 'auxiliary verb'],
  aux: ['補助', 'auxiliary'], 'aux-adj': ['補助形容詞', 'auxiliary adjective'], cop: ['繋辞', 'copula'],
  'adj-i': ['形容詞', 'adjective (keiyoushi)'], 'adj-ix': ['形容詞（いい・よい）', 'adjective, yoi/ii class'],
  'adj-na': ['形容動詞', 'adjectival noun (keiyodoshi)'], 'adj-no': ['の形容詞', 'noun that may take の'],
  'adj-pn': ['連体詞', 'pre-noun adjectival (rentaishi)'], 'adj-t': ['タルト形容動詞', "'taru' adjective"],
  'adj-f': ['連体修飾語', 'noun or verb acting prenominally'], 'adj-ku': ['ク活用形容詞', "'ku' adjective (archaic)"],
  'adj-shiku': ['シク活用形容詞', "'shiku' adjective (archaic)"], 'adj-nari': ['ナリ形容動詞', 'archaic form of na-adjective'],
  adv: ['副詞', 'adverb'], 'adv-to': ['と副詞', 'adverb taking と'], conj: ['接続詞', 'conjunction'],
  int: ['感動詞', 'interjection'], prt: ['助詞', 'particle'], pref: ['接頭辞', 'prefix'], suf: ['接尾辞', 'suffix'],
  exp: ['表現', 'expression'], unc: ['品詞不明', 'unclassified'],
  uk: ['普通かな書き', 'usually written in kana'], uK: ['普通漢字書き', 'usually written in kanji'],
  iK: ['不規則な漢字', 'irregular kanji usage'], ik: ['不規則なかな', 'irregular kana usage'],
  io: ['不規則な送り仮名', 'irregular okurigana usage'], oK: ['古い漢字', 'out-dated kanji'],
  ok: ['古いかな', 'out-dated kana'], ateji: ['当て字', 'ateji (phonetic) reading'], gikun: ['義訓', 'gikun (meaning as reading)'],
  abbr: ['略語', 'abbreviation'], arch: ['古語', 'archaic'], obs: ['廃語', 'obsolete term'], obsc: ['難語', 'obscure term'],
  dated: ['古風', 'dated term'], rare: ['まれ', 'rare'], col: ['口語', 'colloquial'], sl: ['俗語', 'slang'],
  'net-sl': ['ネット俗語', 'Internet slang'], 'm-sl': ['漫画俗語', 'manga slang'], id: ['慣用句', 'idiomatic expression'],
  'on-mim': ['擬音・擬態語', 'onomatopoeic or mimetic word'], hon: ['尊敬語', 'honorific (sonkeigo)'],
  hum: ['謙譲語', 'humble (kenjougo)'], pol: ['丁寧語', 'polite (teineigo)'], fam: ['親しい言い方', 'familiar language'],
  fem: ['女性語', 'female term'], male: ['男性語', 'male term'], derog: ['軽蔑語', 'derogatory'], vulg: ['卑語', 'vulgar'],
  joc: ['おどけ', 'jocular, humorous term'], sens: ['差別語', 'sensitive'], chn: ['児童語', "children's language"],
  litf: ['文語', 'literary or formal term'], poet: ['詩語', 'poetical term'], proverb: ['ことわざ', 'proverb'],
  yoji: ['四字熟語', 'four-character idiom'], tradem: ['商標', 'trademark'], hist: ['歴史', 'historical term'],
  MA: ['武道', 'martial arts'], Buddh: ['仏教', 'Buddhism'], Shinto: ['神道', 'Shinto'], Christn: ['キリスト教', 'Christianity'],
  food: ['料理', 'food, cooking'], math: ['数学', 'mathematics'], med: ['医学', 'medicine'], ling: ['言語学', 'linguistics'],
  sports: ['スポーツ', 'sports'], music: ['音楽', 'music'], sumo: ['相撲', 'sumo'], baseb: ['野球', 'baseball'],
  astron: ['天文学', 'astronomy'], physics: ['物理学', 'physics'], chem: ['化学', 'chemistry'], mahj: ['麻雀', 'mahjong'],
  biol: ['生物学', 'biology'], law: ['法律', 'law'], anat: ['解剖学', 'anatomy'], geol: ['地質学', 'geology'],
  hanaf: ['花札', 'hanafuda'], finc: ['金融', 'finance'], bot: ['植物学', 'botany'], mil: ['軍事', 'military'],
  archit: ['建築', 'architecture'], shogi: ['将棋', 'shogi'], engr: ['工学', 'engineering'], econ: ['経済', 'economics'],
  bus: ['ビジネス', 'business'], zool: ['動物学', 'zoology'], physiol: ['生理学', 'physiology'], phil: ['哲学', 'philosophy'],
  biochem: ['生化学', 'biochemistry'], genet: ['遺伝学', 'genetics'], aviat: ['航空', 'aviation'], geom: ['幾何学', 'geometry'],
  golf: ['ゴルフ', 'golf'], comp: ['コンピューター', 'computing'], art: ['美術', 'art, aesthetics'], film: ['映画', 'film'],
  geogr: ['地理', 'geography'], 'ksb:': ['関西弁', 'Kansai dialect'], 'ktb:': ['関東弁', 'Kantou dialect'],
  'kyb:': ['京都弁', 'Kyoto dialect'], 'osb:': ['大阪弁', 'Osaka dialect'], 'rkb:': ['琉球方言', 'Ryuukyuu dialect'],
  'thb:': ['東北弁', 'Touhoku dialect'], 'hob:': ['北海道弁', 'Hokkaido dialect'], 'kyu:': ['九州弁', 'Kyuushuu dialect'],
  'tsb:': ['土佐弁', 'Tosa dialect'], 'tsug:': ['津軽弁', 'Tsugaru dialect'], 'nab:': ['長野弁', 'Nagano dialect'],
}));

function tagbutton(code) {
  const [ja, en] = codes.get(code);
  const meaning = lang === 'ja' ? ja : en;
  return el('button', { type: 'button', class: 'tag', 'data-tip': meaning, 'aria-label': code + ': ' + meaning }, code);
}

// A tag group "(v1,vt)" of known codes, or a sense number "(2)".
const taggroup = /\(([^()]{1,40})\)\s?/gu;
function groupkind(inner) {
  const items = inner.split(',').map((x) => x.trim());
  if (items.length === 1 && /^\d{1,2}$/.test(items[0])) return { num: items[0] };
  return items.every((x) => codes.has(x)) ? { tags: items } : null;
}

// The text of a gloss without its codes and sense numbers.
function plaingloss(line) {
  return line.replace(taggroup, (all, inner) => (groupkind(inner) ? '' : all)).trim();
}

// ---- headwords: reading【written form】 as ruby ----

const han = /\p{Script=Han}/u;
const hira = /^[\u3041-\u309f\u30fc]+$/u;
const kana = /[\u3041-\u309f\u30a1-\u30ff]/u;

function parsehead(line) {
  const m = line.match(/^(.*?)【(.*?)】(.*)$/u);
  if (!m) return { reading: line, forms: '', tail: '' };
  return { reading: m[1], forms: m[2], tail: m[3] };
}

// The ruby of one written form: the kana it shares with the reading at
// either end stand outside the ruby (食べる over たべる: 食 with た).
function rubyof(form, reading, linkkanji) {
  const f = [...form];
  const r = [...reading];
  let tail = '';
  while (f.length > 1 && r.length > 1 && f[f.length - 1] === r[r.length - 1] && kana.test(f[f.length - 1])) {
    tail = f.pop() + tail;
    r.pop();
  }
  let head = '';
  while (f.length > 1 && r.length > 1 && f[0] === r[0] && kana.test(f[0])) {
    head += f.shift();
    r.shift();
  }
  const base = el('ruby');
  for (const ch of f) {
    if (linkkanji && han.test(ch))
      base.append(el('a', { class: 'kanji', href: makeurl({ m: '2', q: ch }), title: tr('kanjilink'), text: ch }));
    else base.append(ch);
  }
  base.append(el('rt', {}, r.join('')));
  const out = document.createDocumentFragment();
  out.append(head, base, tail);
  return out;
}

// A headword of the main text as ruby: each written form with the reading.
function headruby(line, linkkanji) {
  const h = parsehead(line);
  const out = el('span', { lang: 'ja' });
  if (!h.forms) {
    out.append(line);
    return out;
  }
  h.forms.split('・').forEach((form, k) => {
    if (k) out.append('・');
    out.append(rubyof(form, h.reading, linkkanji && hasmenu('2')));
  });
  if (h.tail) out.append(h.tail);
  return out;
}

// ---- entries ----

// A line of text with its cross-references as links: an arrow (⇒, →, ☞,
// as the dictionary writes them) followed by a word searches it, followed
// by a text position (page.offset, after -m2 one of the kanji
// dictionary) opens the entry there.
const xref = /([⇒→☞])\s*(?:(-m2\s*)?(\d+\.\d+)|([^\s、。，．,.()（）「」『』【】\[\]]+))/gu;

function appendxrefs(p, line, menu) {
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
}

// A line of the main text: its EDICT codes as labels, its sense numbers
// marked, its cross-references linked; 〔常用〕 marks a common word.
function textline(line, menu) {
  const p = el('p');
  if (line === '〔常用〕') {
    p.append(el('span', { class: 'common', title: tr('common') }, line));
    return p;
  }
  let at = 0;
  if (menu === '1') {
    for (const m of line.matchAll(taggroup)) {
      const g = groupkind(m[1]);
      if (!g) continue;
      appendxrefs(p, line.slice(at, m.index), menu);
      if (g.num) p.append(el('span', { class: 'num' }, '(' + g.num + ')'));
      else for (const c of g.tags) p.append(tagbutton(c));
      at = m.index + m[0].length;
    }
    if (at) p.className = 'sense';
  }
  appendxrefs(p, line.slice(at), menu);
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
      ul.append(el('li', {}, l.label + tr('fileoff')));
    } else if (f.inpage) {
      ul.append(el('li', {}, el('figure', {},
        el('a', { href: f.url, title: f.name }, el('img', { src: f.url, alt: l.label + ' ' + f.name })),
        el('figcaption', {}, el('a', { href: f.url, class: 'file' }, l.label + ' ' + f.name)))));
    } else {
      ul.append(el('li', {},
        el('a', { href: f.url, download: f.name, class: 'file', type: f.type }, l.label + ' ' + f.name),
        el('span', { class: 'type' }, '　' + f.type + '、' + sizetext(f.size) + '（' + tr('download') + '）')));
    }
  }
  return ul;
}

// A kanji entry: the character large, the labelled lines of its facts
// (音読み, 訓読み, 英語, ...) laid out beside it, its kun readings linked
// to the main text.
const kanjifact = /^([^\s\u3000]{1,6})\u3000(.+)$/u;

function kunlink(r) {
  const word = r.replace(/[（）().\-]/gu, '');
  if (!hira.test(word) || !hasmenu('1')) return el('span', { class: 'chip' }, r);
  return el('a', { class: 'chip xref', href: makeurl({ m: '1', q: word }), title: tr('kunlink'), text: r });
}

function kanjiview(target, lines, menu) {
  const head = lines[0];
  const ch = [...head][0] || '';
  const rest = head.slice(ch.length);
  const readings = el('span', { class: 'kread' });
  const m = rest.match(/^【(.*?)】(.*)$/u);
  if (m) {
    readings.append('【');
    m[1].split('・').forEach((r, k) => {
      if (k) readings.append('・');
      if (hira.test(r) && hasmenu('1')) readings.append(el('a', { class: 'xref', href: makeurl({ m: '1', q: r }), title: tr('kunlink'), text: r }));
      else readings.append(r);
    });
    readings.append('】' + m[2]);
  } else {
    readings.append(rest);
  }
  const dl = el('dl', { class: 'kanjifacts' });
  const after = [];
  for (const line of lines.slice(1)) {
    const f = line.match(kanjifact);
    if (!f) {
      after.push(line);
      continue;
    }
    const dd = el('dd');
    const values = f[2].split('\u3000').filter((x) => x);
    if (f[1] === '訓読み') for (const r of values) dd.append(kunlink(r));
    else if (f[1] === '音読み' || f[1] === '名乗り') for (const r of values) dd.append(el('span', { class: 'chip' }, r));
    else {
      if (f[1] === '英語') dd.className = 'meaning';
      appendxrefs(dd, f[2], menu);
    }
    dl.append(el('dt', {}, f[1]), dd);
  }
  target.append(el('div', { class: 'kanjibox' },
    el('h2', {}, el('span', { class: 'bigkanji' }, ch), readings), dl.childElementCount ? dl : null));
  for (const line of after) target.append(line ? textline(line, menu) : el('p', {}, '\u00a0'));
}

// What history and favourites keep of an entry: term, reading, first gloss,
// position (and whether it is the kanji dictionary's).
function itemof(entry, menu) {
  const lines = entry.text.replace(/\n+$/, '').split('\n');
  if (menu === '2') {
    const ch = [...lines[0]][0] || '';
    const m = lines[0].match(/【(.*?)】/u);
    const meaning = lines.map((l) => l.match(kanjifact)).find((f) => f && f[1] === '英語');
    // Its meaning: the English line, else the first line that is no fact.
    const plain = lines.slice(1).find((l) => l.trim() && !kanjifact.test(l));
    return { term: ch, reading: m ? m[1] : '', gloss: meaning ? meaning[2] : plain || '', pos: entry.position, menu };
  }
  const h = parsehead(lines[0]);
  return { term: h.forms || h.reading, reading: h.reading, gloss: firstgloss(lines), pos: entry.position, menu };
}

function firstgloss(lines) {
  for (const l of lines.slice(1)) {
    const g = plaingloss(l);
    if (g && g !== '〔常用〕') return g;
  }
  return '';
}

function showentry(target, entry, files, menu, record) {
  target.replaceChildren();
  target.lang = 'ja';
  const lines = entry.text.replace(/\n+$/, '').split('\n');
  const item = itemof(entry, menu);
  target.append(entrytools(entry, files, menu, item));
  if (menu === '2') {
    kanjiview(target, lines, menu);
  } else {
    const h = el('h2');
    h.append(menu === '1' ? headruby(lines[0], true) : lines[0]);
    target.append(h);
    for (const line of lines.slice(1)) target.append(line ? textline(line, menu) : el('p', {}, '\u00a0'));
  }
  const media = medialist(entry.links, files);
  if (media) target.append(media);
  const where = menu === '2' ? '-m2 ' + entry.position : entry.position;
  target.append(el('p', { class: 'pos' }, tr('position'),
    el('a', { href: makeurl({ m: menu, e: entry.position }), title: tr('permalink') }, where)));
  if (record) remember(item);
}

// ---- history and favourites ----

const keyof = (x) => (x.menu === '2' ? '2:' : '1:') + x.pos;

function remember(item) {
  const list = store.get('history', []).filter((x) => keyof(x) !== keyof(item));
  list.unshift(item);
  store.set('history', list.slice(0, historymax));
}

function starred(item) {
  return store.get('stars', []).some((x) => keyof(x) === keyof(item));
}

function setstar(item, on) {
  const list = store.get('stars', []).filter((x) => keyof(x) !== keyof(item));
  if (on) list.unshift(item);
  store.set('stars', list);
}

function entrytools(entry, files, menu, item) {
  const box = el('div', { class: 'entrytools', lang });
  const star = el('button', { type: 'button', class: 'star', 'aria-pressed': String(starred(item)) });
  const paint = () => {
    const on = starred(item);
    star.setAttribute('aria-pressed', String(on));
    star.textContent = (on ? '★ ' : '☆ ') + tr(on ? 'unstar' : 'star');
  };
  paint();
  star.addEventListener('click', () => {
    setstar(item, !starred(item));
    paint();
  });
  box.append(star);
  if (info.anki) {
    const add = el('button', { type: 'button', class: 'anki' }, tr('addanki'));
    add.addEventListener('click', () => addcard(entry, files, menu, false));
    box.append(add);
    if (store.get('ankideck', '')) {
      const choose = el('button', { type: 'button', class: 'ankichoose' }, tr('ankiset'));
      choose.addEventListener('click', () => addcard(entry, files, menu, true));
      box.append(choose);
    }
  }
  return box;
}

const tsvfield = (s) => String(s || '').replace(/[\t\r\n]+/gu, ' ');

function totsv(list) {
  const rows = ['term\treading\tgloss\tposition'];
  for (const x of list)
    rows.push([x.term, x.reading, x.gloss, (x.menu === '2' ? '-m2 ' : '') + x.pos].map(tsvfield).join('\t'));
  return rows.join('\n') + '\n';
}

function fromtsv(text) {
  const out = [];
  for (const line of text.replace(/^\ufeff/u, '').split(/\r?\n/u)) {
    const f = line.split('\t');
    if (f.length < 4 || f[0] === 'term') continue;
    const m = f[3].trim().match(/^(-m2\s*)?(\d+\.\d+)$/u);
    if (!m) continue;
    out.push({ term: f[0], reading: f[1], gloss: f[2], pos: m[2], menu: m[1] ? '2' : '1' });
  }
  return out;
}

function download(name, text) {
  const a = el('a', { href: URL.createObjectURL(new Blob([text], { type: 'text/tab-separated-values' })), download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

function savedlist(box, list, emptytext, removable) {
  box.replaceChildren();
  box.className = 'saved';
  if (!list.length) {
    box.append(el('p', { class: 'empty' }, emptytext));
    return;
  }
  const ol = el('ol', { lang: 'ja' });
  for (const x of list) {
    const a = el('a', { class: 'item', href: makeurl({ m: x.menu, e: x.pos }), 'data-focus': 'entry' });
    if (x.menu === '2' || !x.reading || x.reading === x.term) a.append(el('span', { class: 'head' }, x.term));
    else a.append(el('span', { class: 'head' }, headruby(x.reading + '【' + x.term + '】', false)));
    if (x.gloss) a.append(el('span', { class: 'gloss' }, x.gloss));
    const li = el('li', {}, a);
    if (removable) {
      const b = el('button', { type: 'button', lang, 'aria-label': tr('unstar') + ': ' + x.term }, '★ ' + tr('remove'));
      b.addEventListener('click', () => {
        setstar(x, false);
        showsaved();
      });
      li.append(b);
    }
    ol.append(li);
  }
  box.append(ol);
}

function showsaved() {
  document.title = tr('saved') + ' — 言丸';
  savedlist($('starlist'), store.get('stars', []), tr('emptystars'), true);
  savedlist($('histlist'), store.get('history', []), tr('emptyhist'), false);
}

async function importinto(input, key) {
  const file = input.files && input.files[0];
  if (!file) return;
  const got = fromtsv(await file.text());
  input.value = '';
  const have = store.get(key, []);
  const seen = new Set(have.map(keyof));
  const add = got.filter((x) => !seen.has(keyof(x)) && seen.add(keyof(x)));
  let list = key === 'history' ? [...have, ...add].slice(0, historymax) : [...add, ...have];
  store.set(key, list);
  showsaved();
  status(tr('imported', add.length));
}

// ---- study cards through AnkiConnect ----

class ankierror extends Error {}

async function anki(action, params) {
  // A plain-text body makes no preflight; AnkiConnect reads the JSON all the same.
  const r = await fetch(info.anki, { method: 'POST', body: JSON.stringify({ action, version: 6, params: params || {} }) });
  const j = await r.json();
  if (!j || typeof j !== 'object' || !('error' in j)) throw new ankierror(String(j));
  if (j.error) throw new ankierror(j.error);
  return j.result;
}

// Why AnkiConnect gave no readable answer: a request the page may not read
// still arrives when AnkiConnect listens (and refused the page's origin).
async function ankiwhy() {
  try {
    await fetch(info.anki, { method: 'POST', mode: 'no-cors', body: '{"action":"version","version":6}' });
    return 'refused';
  } catch (err) {
    return 'down';
  }
}

function ankimessage(target, text, error) {
  let box = target.querySelector('.ankimsg');
  if (!box) {
    box = el('div', { class: 'ankimsg', role: 'status', lang });
    target.querySelector('.entrytools').after(box);
  }
  box.className = 'ankimsg' + (error ? ' error' : '');
  box.replaceChildren(text);
  return box;
}

function fillselect(sel, names, want) {
  sel.replaceChildren(...names.map((n) => el('option', { value: n, selected: n === want }, n)));
}

// The deck and note type, chosen in the dialog (once; remembered after).
async function choosedeck() {
  const [decks, models] = await Promise.all([anki('deckNames'), anki('modelNames')]);
  fillselect($('ankideck'), decks, store.get('ankideck', ''));
  fillselect($('ankimodel'), models, store.get('ankimodel', ''));
  const dlg = $('ankidlg');
  dlg.returnValue = '';
  dlg.showModal();
  await new Promise((resolve) => dlg.addEventListener('close', resolve, { once: true }));
  if (dlg.returnValue !== 'send') return false;
  store.set('ankideck', $('ankideck').value);
  store.set('ankimodel', $('ankimodel').value);
  return true;
}

function base64(buf) {
  const bytes = new Uint8Array(buf);
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
}

const esc = (s) => s.replace(/[&<>"]/gu, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

// The note of an entry: its headword on the front, its text on the back,
// with the pictures and sounds its link tables name.
async function makenote(entry, files, deck, model, fieldnames) {
  const lines = entry.text.replace(/\n+$/, '').split('\n');
  const front = fieldnames[0] || 'Front';
  const back = fieldnames[1] || front;
  const fields = {};
  fields[front] = esc(lines[0]);
  const body = lines.slice(1).map(esc).join('<br>');
  fields[back] = back === front ? fields[front] + '<br>' + body : body;
  const note = { deckName: deck, modelName: model, fields, tags: ['kotomaru'], options: { allowDuplicate: false } };
  for (const l of entry.links || []) {
    const f = files && files[l.file];
    const kind = { f7da: 'picture', f7df: 'picture', f7dc: 'audio' }[l.mark];
    if (!f || !kind) continue;
    const r = await fetch(f.url);
    if (!r.ok) continue;
    (note[kind] = note[kind] || []).push({ data: base64(await r.arrayBuffer()), filename: 'kotomaru-' + f.name, fields: [back] });
  }
  return note;
}

async function addcard(entry, files, menu, choose) {
  const target = $('entry');
  try {
    if (choose || !store.get('ankideck', '') || !store.get('ankimodel', '')) {
      if (!(await choosedeck())) return;
    }
    const deck = store.get('ankideck', ''), model = store.get('ankimodel', '');
    ankimessage(target, tr('ankisending'));
    const names = await anki('modelFieldNames', { modelName: model });
    await anki('addNote', { note: await makenote(entry, files, deck, model, names) });
    ankimessage(target, tr('ankiadded', deck));
  } catch (err) {
    if (err instanceof ankierror) {
      ankimessage(target, tr('ankierror', err.message), true);
      return;
    }
    if ((await ankiwhy()) === 'down') {
      ankimessage(target, tr('ankinoanswer', info.anki), true);
      return;
    }
    const box = ankimessage(target, tr('ankirefused', info.anki, location.origin), true);
    const ask = el('button', { type: 'button', class: 'ankiask' }, tr('ankiask'));
    ask.addEventListener('click', async () => {
      ankimessage(target, tr('ankiwait'));
      let ok = false;
      try {
        const r = await anki('requestPermission');
        ok = r && r.permission === 'granted';
      } catch (err2) {
        ok = false;
      }
      if (ok) addcard(entry, files, menu, choose);
      else ankimessage(target, tr('ankidenied'), true);
    });
    box.append(el('br'), ask);
  }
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

// Results that share one text position are one item with every spelling.
function groupresults(results, groups) {
  const at = new Map(groups.map((g) => [g[0].position + (g[0].menu || ''), g]));
  for (const r of results) {
    const k = r.position + (r.menu || '');
    if (at.has(k)) at.get(k).push(r);
    else {
      const g = [r];
      at.set(k, g);
      groups.push(g);
    }
  }
  return groups;
}

function resultitem(g, s, kanji) {
  const r = g[0];
  const head = r.headword || r.text.split('\n')[0];
  const a = el('a', { href: makeurl({ m: s.m, i: s.i, f: s.f, q: s.q, e: r.position }), 'data-pos': r.position, 'data-head': head, 'data-focus': 'entry' });
  if (kanji) {
    const ch = [...head][0] || '';
    a.append(el('b', {}, ch), head.slice(ch.length));
    const gloss = r.text ? itemof(r, '2').gloss : '';
    if (gloss) a.append(el('span', { class: 'gloss' }, gloss));
  } else {
    a.append(el('span', { class: 'head' }, headruby(head, false)));
    const others = [...new Set(g.slice(1).map((x) => x.headword).filter((h) => h && h !== head))];
    if (others.length) a.append(el('span', { class: 'also' }, others.join('、')));
    const gloss = r.text ? firstgloss(r.text.replace(/\n+$/, '').split('\n')) : '';
    if (gloss) a.append(el('span', { class: 'gloss' }, gloss));
  }
  if (r.position === s.e) a.setAttribute('aria-current', 'true');
  return el('li', {}, a);
}

function countline(res, total) {
  const r = res.result;
  if (res.refused) return tr('refused') + r.term;
  if (r.count === 0) return tr('notfound') + (r.key || r.term);
  if (total < r.count && res.more) return tr('countmore', r.count, total);
  return tr('count', r.count);
}

function showresults(focusfrom) {
  const { s, res, groups, total } = shown;
  const kanji = s.m === '2';
  const box = $('results');
  box.lang = 'ja';
  const ol = el('ol', { class: kanji ? 'kanji' : null });
  for (const g of groups) ol.append(resultitem(g, s, kanji));
  const kids = [el('p', { class: 'count', lang }, countline(res, total)), ol];
  if (shown.more) {
    const more = el('button', { type: 'button', class: 'more', lang }, tr('more'));
    more.addEventListener('click', loadmore);
    kids.push(more);
  }
  box.replaceChildren(...kids);
  if (focusfrom !== undefined) {
    const links = resultlinks();
    if (links[focusfrom]) links[focusfrom].focus();
  }
}

// The next page of results, added to the list.
async function loadmore() {
  const cur = shown;
  const before = cur.groups.length;
  let res;
  try {
    res = await api('/api/search', { ...cur.params, offset: cur.total });
  } catch (err) {
    status(tr('cantsearch') + err.message, true);
    return;
  }
  if (shown !== cur) return;
  groupresults(res.result.results, cur.groups);
  cur.total += res.shown;
  cur.more = res.more && res.shown > 0;
  Object.assign(cur.files, res.files);
  showresults(before);
}

function searchparams(s) {
  const kanji = s.m === '2';
  if (s.f === 'text') return { q: s.q, i: s.i, mode: 'text', limit: pagesize };
  const params = { m: s.m, i: kanji ? '' : s.i, q: s.q, mode: 'entries', limit: pagesize };
  if (!kanji) params.common = '1';
  return params;
}

async function showposition(s, results, files) {
  const target = $('entry');
  const found = results && results.find((r) => r.position === s.e && r.text);
  if (found) return showentry(target, found, files, s.m, true);
  try {
    const res = await api('/api/search', { m: s.m, q: s.e });
    const e = res.result.results[0];
    if (!e) {
      target.replaceChildren(el('p', { lang }, tr('noentryat') + s.e));
      return;
    }
    showentry(target, e, res.files, s.m, true);
  } catch (err) {
    status(tr('cantload') + err.message, true);
  }
}

// The note above a search whose results are those of a base form: the
// word as typed, its base and how it was inflected.
function deinflection(r) {
  if (!has('deinflect')) return null;
  let d = r.deinflected;
  if (!d) {
    const x = (r.results || []).find((y) => y.deinflected);
    d = x && x.deinflected;
  }
  if (Array.isArray(d)) d = d[0];
  if (!d || !d.base) return null;
  return tr('deinote', r.term, d.base, tr('reasons', d.reasons || []));
}

async function runsearch(s, typed) {
  const n = ++asked;
  const params = searchparams(s);
  let res;
  try {
    res = await api('/api/search', params);
  } catch (err) {
    if (n === asked) status(tr('cantsearch') + err.message, true);
    return;
  }
  if (n !== asked) return;
  const r = res.result;
  shown = { s, params, res, groups: groupresults(r.results, []), total: res.shown, more: res.more, files: { ...res.files } };
  showresults();
  const note = s.m === '1' ? deinflection(r) : null;
  $('deinote').hidden = !note;
  $('deinote').textContent = note || '';
  status(r.errors.length ? r.errors.join(' ') : '', r.errors.length > 0);
  if (s.e) return showposition(s, r.results, res.files);
  // The first result opens, also while typing (kept in the history only
  // when asked for).
  if (r.results.length && r.results[0].text) return showentry($('entry'), r.results[0], res.files, s.m, !typed);
  $('entry').replaceChildren();
}

// The term typed so far, searched by prefix (or as typed, with a *).
function ontyping() {
  clearTimeout(typing);
  typing = setTimeout(() => {
    const typed = $('q').value.trim();
    const s = readurl();
    s.f = $('smode').value;
    s.q = typed && !s.f ? typedprefix(typed) : typed;
    s.e = '';
    if (!typed) {
      go(s, true);
      return;
    }
    if (!s.q) return; // only part of a syllable so far
    history.replaceState(null, '', makeurl(s));
    runsearch(s, true);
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
  b.dataset.name = name || '';
  $('kradname').textContent = name || tr('noradical');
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
  if (box.childElementCount && box.dataset.lang === lang) return;
  box.replaceChildren();
  box.dataset.lang = lang;
  let list;
  try {
    list = (await loadradicals()).radicals.filter((r) => r.searchable);
  } catch (err) {
    box.textContent = tr('cantradicals') + err.message;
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
    box.append(el('h3', {}, k ? tr('strokes', k) : tr('nostrokes')));
    const row = el('div', { role: 'group', 'aria-label': k ? tr('radgroup', k) : tr('radunknown'), lang: 'ja' });
    for (const r of groups.get(k)) {
      const [glyph, name] = r.label.split(/[\u3000 ]+/);
      const b = el('button', { type: 'button', 'data-field': '.' + r.number, title: (name || glyph) + '（' + r.number + '）', 'aria-label': r.label, 'aria-pressed': 'false' },
        glyph, seen.get(glyph) > 1 && name ? el('small', {}, ' ' + name) : null);
      b.addEventListener('click', () => {
        setradical('.' + r.number, r.label);
        togglepicker(false);
        searchkanji(false);
      });
      row.append(b);
    }
    box.append(row);
  }
  setradical($('kradbtn').dataset.field || '', $('kradbtn').dataset.name || '');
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

// ---- handwriting: strokes drawn on the canvas, read by the server ----

const ink = { strokes: [], drawing: null, asked: 0 };

function handready() {
  return has('handwriting');
}

function drawink() {
  const c = $('hand');
  const g = c.getContext('2d');
  g.clearRect(0, 0, c.width, c.height);
  g.lineWidth = 8;
  g.lineCap = 'round';
  g.lineJoin = 'round';
  g.strokeStyle = getComputedStyle(document.documentElement).getPropertyValue('--ink').trim() || '#222';
  for (const st of [...ink.strokes, ...(ink.drawing ? [ink.drawing] : [])]) {
    g.beginPath();
    st.forEach(([x, y], k) => (k ? g.lineTo(x, y) : g.moveTo(x, y)));
    if (st.length === 1) g.lineTo(st[0][0] + 0.1, st[0][1]);
    g.stroke();
  }
}

// A stroke of at most handpoints points, evenly chosen, ends kept.
function thin(st) {
  if (st.length <= handpoints) return st;
  const out = [];
  for (let k = 0; k < handpoints; k++) out.push(st[Math.round((k * (st.length - 1)) / (handpoints - 1))]);
  return out;
}

async function recognize() {
  const box = $('handcands');
  if (!ink.strokes.length) {
    box.replaceChildren();
    return;
  }
  const n = ++ink.asked;
  const c = $('hand');
  const s = JSON.stringify(ink.strokes.slice(0, handstrokes).map((st) => thin(st).flatMap(([x, y]) => [Math.round(x), Math.round(y)])));
  try {
    const u = new URL('/api/handwriting', location.origin);
    u.searchParams.set('w', c.width);
    u.searchParams.set('h', c.height);
    u.searchParams.set('s', s);
    const r = await fetch(u);
    const j = await r.json();
    if (!r.ok) throw new Error(j.error || String(r.status));
    if (n !== ink.asked) return;
    box.replaceChildren(...j.candidates.map((k) => el('a', { href: makeurl({ m: '2', q: k }), lang: 'ja', 'data-focus': 'entry' }, k)));
    $('handnote').textContent = j.candidates.length ? tr('handtip') : tr('handnone');
  } catch (err) {
    if (n === ink.asked) $('handnote').textContent = tr('handfail') + err.message;
  }
}

function handpoint(ev) {
  const c = $('hand');
  const b = c.getBoundingClientRect();
  const x = Math.min(c.width, Math.max(0, ((ev.clientX - b.left) * c.width) / b.width));
  const y = Math.min(c.height, Math.max(0, ((ev.clientY - b.top) * c.height) / b.height));
  return [x, y];
}

function sethand() {
  const on = handready();
  $('hand').classList.toggle('off', !on);
  $('handundo').disabled = !on;
  $('handclear').disabled = !on;
  $('handnote').textContent = tr(on ? 'handtip' : 'handoff');
}

function togglehand(open) {
  const p = $('handpanel');
  const show = open === undefined ? p.hidden : open;
  p.hidden = !show;
  $('handbtn').setAttribute('aria-expanded', String(show));
  if (show) {
    sethand();
    drawink();
  }
}

function starthand() {
  const c = $('hand');
  c.addEventListener('pointerdown', (ev) => {
    if (!handready()) return;
    ev.preventDefault();
    c.setPointerCapture(ev.pointerId);
    ink.drawing = [handpoint(ev)];
    drawink();
  });
  c.addEventListener('pointermove', (ev) => {
    if (!ink.drawing) return;
    const [x, y] = handpoint(ev);
    const [px, py] = ink.drawing[ink.drawing.length - 1];
    if (Math.hypot(x - px, y - py) < 3) return;
    ink.drawing.push([x, y]);
    drawink();
  });
  const end = () => {
    if (!ink.drawing) return;
    ink.strokes.push(ink.drawing);
    ink.drawing = null;
    drawink();
    recognize();
  };
  c.addEventListener('pointerup', end);
  c.addEventListener('pointercancel', end);
  $('handundo').addEventListener('click', () => {
    ink.strokes.pop();
    drawink();
    recognize();
  });
  $('handclear').addEventListener('click', () => {
    ink.strokes = [];
    drawink();
    recognize();
  });
  $('handbtn').addEventListener('click', () => togglehand());
}

// ---- a sentence, word by word ----

async function showscan(s) {
  document.title = tr('scan') + ' — 言丸';
  const box = $('scanwords');
  if (document.activeElement !== $('scantext')) $('scantext').value = s.q;
  box.replaceChildren();
  if (!s.q) return;
  let res;
  try {
    res = await api('/api/scan', { q: s.q });
  } catch (err) {
    status(tr('cantsearch') + err.message, true);
    return;
  }
  const words = (res.result && res.result.words) || [];
  if (!words.length) {
    box.append(el('p', { lang }, tr('scannone')));
    return;
  }
  const ol = el('ol', { lang: 'ja' });
  for (const w of words) {
    const first = (w.results || [])[0];
    const base = w.base || w.text;
    const href = first && first.position ? makeurl({ m: '1', q: base, e: first.position }) : makeurl({ m: '1', q: base });
    const a = el('a', { class: 'item', href, 'data-focus': 'entry' });
    const head = first && (first.headword || (first.text || '').split('\n')[0]);
    const why = (w.reasons || []).length ? tr('reasons', w.reasons) : '';
    a.append(el('span', { class: 'head' }, base !== w.text || why ? tr('deinote', w.text, base, why) : w.text));
    if (head) a.append(el('span', { class: 'also' }, headruby(head, false)));
    if (first && first.text) a.append(el('span', { class: 'gloss' }, firstgloss(first.text.replace(/\n+$/, '').split('\n'))));
    ol.append(el('li', {}, a));
  }
  box.className = 'saved';
  box.append(ol);
}

// ---- views ----

function showmenus(s) {
  const nav = $('menus');
  nav.replaceChildren();
  for (const m of info.menus) {
    const href = m.id === '1' ? '/' : m.id === '2' ? '?m=2' : '?t=' + m.id;
    const current = s.t ? s.t === m.id : !s.t && !s.v && s.m === m.id;
    nav.append(el('a', { href, lang: 'ja', 'aria-current': current ? 'page' : null }, m.title));
  }
  if (has('scan')) nav.append(el('a', { href: '?v=scan', 'aria-current': s.v === 'scan' ? 'page' : null }, tr('scan')));
  nav.append(el('a', { href: '?v=saved', 'aria-current': s.v === 'saved' ? 'page' : null }, tr('saved')));
}

async function showtext(id) {
  const art = $('text');
  art.replaceChildren();
  art.lang = 'ja';
  let res;
  try {
    res = await api('/api/text', { m: id });
  } catch (err) {
    status(tr('cantload') + err.message, true);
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
  $('searchview').hidden = !!(s.t || s.v);
  $('textview').hidden = !s.t;
  $('savedview').hidden = s.v !== 'saved';
  $('scanview').hidden = s.v !== 'scan' || !has('scan');
  if (s.t) {
    await showtext(s.t);
    $('text').focus();
    return;
  }
  if (s.v === 'saved') return showsaved();
  if (s.v === 'scan' && has('scan')) return showscan(s);
  if (s.v) {
    history.replaceState(null, '', '/');
    return render(focus);
  }
  const kanji = s.m === '2' && hasmenu('2');
  if (s.m === '2' && !kanji) s.m = '1';
  if (s.f && !has('text')) s.f = '';
  $('wordform').hidden = kanji;
  $('kanjiform').hidden = !kanji;
  $('deinote').hidden = true;
  $('qhelp').textContent = tr(s.f ? 'qhelptext' : 'qhelp');
  document.title = kanji ? '漢字 — 言丸' : s.q ? s.q + ' — 言丸' : '言丸';
  if (kanji) {
    if (info.radicals) await loadradicals().catch(() => null);
    fillkanji(s.q);
  } else {
    if (!s.i) s.i = info.index;
    $('idx').value = s.i;
    $('smode').value = s.f;
    if (document.activeElement !== $('q') || focus) {
      $('q').value = s.q.startsWith('*') || s.f ? s.q : s.q.replace(/\*$/, '');
    }
  }
  if (!s.q) {
    // A position alone (a permalink, a cross-reference) shows its entry.
    shown = null;
    $('results').replaceChildren();
    $('entry').replaceChildren();
    if (s.e) await showposition(s);
    else if (!kanji && !focus) $('q').focus();
    if (s.e && focus === 'entry') $('entry').focus();
    return;
  }
  await runsearch(s, false);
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
    if ($('ankidlg').open) return;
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
  applylang();
  $('themebtn').addEventListener('click', () => {
    store.set('theme', theme() === 'dark' ? 'light' : 'dark');
    applytheme();
  });
  $('langbtn').addEventListener('click', () => {
    store.set('lang', lang === 'ja' ? 'en' : 'ja');
    applylang();
    if (info) {
      $('radpicker').replaceChildren();
      render();
    }
  });
  try {
    info = await api('/api/info');
  } catch (err) {
    status(tr('noinfo') + err.message, true);
    return;
  }
  const sel = $('idx');
  for (const x of info.indexes) sel.append(el('option', { value: x.id, lang: 'ja' }, x.title));
  sel.hidden = info.indexes.length < 2;
  $('smode').hidden = !has('text');
  if (!info.radicals) $('kradbtn').hidden = true;
  starthand();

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
    go({ m: '1', i: sel.value, f: $('smode').value, q: typed });
  });
  sel.addEventListener('change', () => {
    const s = readurl();
    s.i = sel.value;
    s.e = '';
    go(s);
  });
  $('smode').addEventListener('change', () => {
    const s = readurl();
    s.f = $('smode').value;
    s.e = '';
    s.q = $('q').value.trim();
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
  $('scanform').addEventListener('submit', (ev) => {
    ev.preventDefault();
    go({ v: 'scan', q: $('scantext').value.trim() });
  });
  $('starexport').addEventListener('click', () => download('kotomaru-favourites.tsv', totsv(store.get('stars', []))));
  $('histexport').addEventListener('click', () => download('kotomaru-history.tsv', totsv(store.get('history', []))));
  $('starimport').addEventListener('change', () => importinto($('starimport'), 'stars'));
  $('histimport').addEventListener('change', () => importinto($('histimport'), 'history'));
  $('histclear').addEventListener('click', () => {
    store.set('history', []);
    showsaved();
  });
  await render();
}

start();
