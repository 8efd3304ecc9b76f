// The web page end to end in headless chromium: kotomaru-web serves the
// sample dictionary (with entries of the test's own beside it: a picture
// the browser can show and a cross-reference, EDICT-style entries with
// codes, a common word and a rare spelling of one reading, and enough words of one prefix for a second
// page of results) on a free port; the test types, reads, follows links,
// searches kanji by strokes, radical and handwriting, reads a front-matter
// text, goes back and forward, works the keyboard, switches theme and
// language, keeps history and favourites across a reload, exports and
// imports them, sends a study card to a fake AnkiConnect of its own on the
// loopback, and runs axe-core on every view; it saves screenshots of each
// view. Nothing is loaded from outside the machine.
// Usage: node browser.js KOTOMARU-WEB KOTOMARU-MKDICT SAMPLE-SOURCE WORK-DIR [--realdict DIR]
// With --realdict it runs the checks that need the EDICT-built dictionary
// (make realdict) instead: Enter on taberu, and 食 drawn in the canvas.
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');

const [server, mkdict, sample, work, ...rest] = process.argv.slice(2);
const realdict = rest[0] === '--realdict' ? rest[1] : null;
const puppeteer = require(path.join(work, 'node_modules', 'puppeteer-core'));
const axesource = fs.readFileSync(path.join(work, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
const model = '/usr/share/tegaki/models/zinnia/handwriting-ja.model';
const deadline = 20000; // ms any one step may take
const shots = path.join(work, realdict ? 'realdict' : 'views');

let step = 'start';
function log(s) {
  step = s;
  process.stdout.write('browser: ' + s + '\n');
}
function check(ok, what) {
  if (!ok) throw new Error(what);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A small PNG (a dark ring on white), made here so that no binary file is
// kept in the tree.
function png() {
  const w = 48;
  const rows = [];
  for (let y = 0; y < w; y++) {
    const row = [0];
    for (let x = 0; x < w; x++) {
      const d = Math.hypot(x - w / 2 + 0.5, y - w / 2 + 0.5);
      row.push(d > 14 && d < 20 ? 0x40 : 0xff);
    }
    rows.push(Buffer.from(row));
  }
  const crcTable = [];
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c >>> 0;
  }
  const crc = (b) => {
    let c = 0xffffffff;
    for (const x of b) c = crcTable[(c ^ x) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const td = Buffer.concat([Buffer.from(type), data]);
    const c = Buffer.alloc(4);
    c.writeUInt32BE(crc(td));
    return Buffer.concat([len, td, c]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(w, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 0; // greyscale
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// More words of the prefix もり than one page of results holds.
const moriwords = [...'あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわ'];

function builddict() {
  const extra = path.join(work, 'extra');
  fs.mkdirSync(extra, { recursive: true });
  fs.writeFileSync(path.join(extra, 'ring.fif'), png());
  fs.writeFileSync(path.join(extra, 'extra.txt'),
    '# The browser test\'s own entries.\n' +
    '@media .\n\n' +
    '@entry わ【輪】\n' +
    '円い形のもの。{fig:ring}\n' +
    '⇒まる\n\n' +
    '@entry たべる【喰べる】\n' +
    '(iK) (v1,vt) (1) to eat\n\n' +
    '@entry たべる【食べる】\n' +
    '(v1,vt) (1) to eat\n' +
    '(v1,vt) (2) to live on (e.g. a salary)\n' +
    '〔常用〕\n\n' +
    moriwords.map((k, n) => '@entry もり' + k + '【森' + k + '】\n(n) forest word ' + (n + 1) + '\n').join('\n'));
  const dict = path.join(work, 'dict');
  // The full-text index where the compiler can build one (not in a build
  // without SQLite): the page's 本文 mode is then offered.
  const withtext = ['-q', '--force', '--suffix', '--spelling', '--fulltext', '-o', dict, sample, path.join(extra, 'extra.txt')];
  try {
    execFileSync(mkdict, withtext, { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (e) {
    execFileSync(mkdict, withtext.filter((a) => a !== '--fulltext'));
  }
  return dict;
}

// The server on a free port: the address is the first line it prints.
function startserver(dict, args) {
  return new Promise((resolve, reject) => {
    const p = spawn(server, ['-d', dict, '--port', '0', ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => reject(new Error('the server printed no address')), deadline);
    p.on('exit', (code) => reject(new Error('the server ended with status ' + code)));
    p.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) {
        clearTimeout(timer);
        resolve({ proc: p, url: m[0], origin: m[0].replace(/\/$/, '') });
      }
    });
  });
}

// A fake AnkiConnect on the loopback: the actions the page uses, and
// AnkiConnect's own rule for origins (those of its list are answered, the
// others get 403 without their origin in Access-Control-Allow-Origin, but
// for requestPermission, which grants what the test says).
function fakeanki() {
  const st = { allowed: new Set(), grant: true, notes: [], actions: [] };
  const srv = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => (body += d));
    req.on('end', () => {
      const origin = req.headers.origin;
      const ok = !origin || st.allowed.has(origin);
      let j = null;
      try {
        j = JSON.parse(body);
      } catch (err) {
        j = null;
      }
      const action = j && j.action;
      st.actions.push(action);
      const send = (status, allow, reply) => {
        res.writeHead(status, { 'Content-Type': 'text/json', 'Access-Control-Allow-Origin': allow, 'Access-Control-Allow-Headers': '*' });
        res.end(reply === undefined ? '' : JSON.stringify(reply));
      };
      if (req.method === 'OPTIONS') return send(200, ok ? origin || '*' : 'http://localhost');
      if (action === 'requestPermission') {
        if (st.grant) st.allowed.add(origin);
        return send(200, origin, { result: { permission: st.grant ? 'granted' : 'denied' }, error: null });
      }
      if (!ok) return send(403, 'http://localhost');
      const p = (j && j.params) || {};
      const answers = {
        version: () => 6,
        deckNames: () => ['Default', '日本語'],
        modelNames: () => ['Basic', 'Basic (and reversed card)'],
        modelFieldNames: () => ['Front', 'Back'],
        addNote: () => {
          st.notes.push(p.note);
          return 1000 + st.notes.length;
        },
      };
      if (!answers[action]) return send(200, origin, { result: null, error: 'unsupported action' });
      send(200, origin, { result: answers[action](), error: null });
    });
  });
  return new Promise((resolve) => srv.listen(0, '127.0.0.1', () => resolve({ srv, st, port: srv.address().port })));
}

function chromium() {
  for (const dir of (process.env.PATH || '').split(':')) {
    const f = path.join(dir, 'chromium');
    if (fs.existsSync(f)) return f;
  }
  throw new Error('no chromium on PATH');
}

async function text(page, sel) {
  return page.$eval(sel, (e) => e.innerText);
}

async function waitText(page, sel, want) {
  await page.waitForFunction((s, w) => {
    const e = document.querySelector(s);
    return e && e.textContent.includes(w);
  }, { timeout: deadline }, sel, want);
}

// axe-core on the view as it is: no serious or critical violation. Its
// source is evaluated through the protocol, which the page's policy does
// not govern.
async function axe(page, view) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(axesource);
  const found = await page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => v.id + ' (' + v.impact + '): ' + v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', '));
  });
  check(found.length === 0, 'axe-core on ' + view + ': ' + found.join('; '));
}

// A screenshot of the view, light and dark, wide and narrow, and axe-core
// on each.
async function views(page, name, url) {
  for (const [scheme, width] of [['light', 1200], ['dark', 1200], ['light', 390], ['dark', 390]]) {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    await page.setViewport({ width, height: 820 });
    if (url) await page.goto(url);
    await page.waitForNetworkIdle({ idleTime: 100, timeout: deadline });
    await page.screenshot({ path: path.join(shots, name + '-' + scheme + '-' + width + '.png') });
    await axe(page, name + ' (' + scheme + ', ' + width + ' px)');
  }
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
  await page.setViewport({ width: 1200, height: 820 });
}

// A page whose browser asks for Japanese.
async function japanese(page) {
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(navigator, 'language', { get: () => 'ja-JP' });
    Object.defineProperty(navigator, 'languages', { get: () => ['ja-JP', 'ja'] });
  });
}

async function watch(page, problems) {
  page.setDefaultTimeout(deadline);
  await page.setViewport({ width: 1200, height: 820 });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('console', (m) => {
    // A refused or unanswered AnkiConnect is what two steps ask for.
    if (m.type() === 'error' && !/favicon|404|403|CORS|ERR_CONNECTION_REFUSED|ERR_FAILED|Access-Control/.test(m.text())) problems.push('console: ' + m.text());
  });
}

// The strokes of a kanji drawn with the mouse on the canvas (in the
// canvas's own 300 by 300 units), a step of the pen at a time.
async function draw(page, strokes) {
  const box = await (await page.$('#hand')).boundingBox();
  const at = (x, y) => [box.x + (x * box.width) / 300, box.y + (y * box.height) / 300];
  for (const st of strokes) {
    const pts = [];
    for (let k = 0; k < st.length; k += 2) pts.push(at(st[k], st[k + 1]));
    await page.mouse.move(...pts[0]);
    await page.mouse.down();
    for (let k = 1; k < pts.length; k++) {
      const [x0, y0] = pts[k - 1], [x1, y1] = pts[k];
      for (let t = 1; t <= 6; t++) await page.mouse.move(x0 + ((x1 - x0) * t) / 6, y0 + ((y1 - y0) * t) / 6);
    }
    await page.mouse.up();
  }
}
const yama = [[150, 40, 150, 250], [60, 110, 60, 250, 240, 250], [240, 110, 240, 250]];
const shoku = [[150, 15, 100, 60, 45, 100], [150, 20, 200, 60, 260, 100], [125, 80, 175, 90], [95, 110, 95, 210],
  [95, 110, 205, 110, 205, 200], [95, 155, 205, 155], [95, 200, 95, 280, 130, 260], [200, 215, 150, 245],
  [140, 240, 200, 270, 260, 290]];

async function candidates(page) {
  await page.waitForSelector('#handcands a');
  return page.$$eval('#handcands a', (as) => as.map((a) => a.textContent));
}

// ---- the checks on the EDICT-built dictionary ----

async function realchecks(browser, srv) {
  const problems = [];
  const page = await browser.newPage();
  await japanese(page);
  await watch(page, problems);

  log('Enter on taberu opens たべる【食べる】 first');
  await page.goto(srv.url);
  await page.waitForSelector('#q');
  await page.type('#q', 'taberu');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /[?&]q=taberu(&|$)/.test(location.search) && document.querySelector('#entry h2'));
  await waitText(page, '#entry', 'to eat');
  const first = await page.$eval('#results a', (a) => a.dataset.head);
  const open = await page.$eval('#entry h2', (h) => h.textContent);
  check(first === 'たべる【食べる】', 'the first result is ' + first);
  check(open === '食たべる', 'the entry opened is ' + open + ' (食 with its reading た as ruby, then べる)');
  await page.screenshot({ path: path.join(shots, 'taberu.png') });

  log('食 drawn in the canvas is among the first five candidates');
  await page.goto(srv.url + '?m=2');
  await page.click('#handbtn');
  await draw(page, shoku);
  await page.waitForFunction(() => document.querySelectorAll('#handcands a').length > 0);
  await sleep(300);
  const got = await candidates(page);
  check(got.slice(0, 5).includes('食'), 'candidates: ' + got.join(' '));
  await page.screenshot({ path: path.join(shots, 'handwriting-shoku.png') });
  const [cand] = await page.$$('xpath/.//div[@id="handcands"]/a[.="食"]');
  await cand.click();
  await waitText(page, '#entry', 'eat; food');
  log('食 is candidate ' + (got.indexOf('食') + 1) + ' of ' + got.join(' '));
  check(problems.length === 0, problems.join('; '));
}

// ---- the checks on the sample dictionary ----

async function samplechecks(browser, srv, bare, anki) {
  const problems = [];
  const page = await browser.newPage();
  await japanese(page);
  await watch(page, problems);
  const cdp = await browser.target().createCDPSession();
  const downloads = path.join(work, 'downloads');
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads);
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  const arrived = async (name) => {
    const f = path.join(downloads, name);
    for (let t = 0; !fs.existsSync(f) && t < deadline; t += 100) await sleep(100);
    check(fs.existsSync(f), 'the download ' + name + ' did not arrive');
    await sleep(100);
    return fs.readFileSync(f, 'utf8');
  };

  log('typing koto: the prefix search lists ことば and ことまる, the first entry opens');
  await page.goto(srv.url);
  await page.waitForSelector('#q');
  await page.type('#q', 'koto', { delay: 40 });
  await page.waitForSelector('#results a[data-head="ことまる【言丸】"]');
  check(!!(await page.$('#results a[data-head="ことば【言葉】"]')), 'ことば not listed');
  check(page.url().includes('q=koto*') || page.url().includes('q=koto%2A'), 'URL while typing: ' + page.url());
  await waitText(page, '#entry', '人が考えや気持ちを伝える');
  const gloss = await page.$eval('#results a[data-head="ことば【言葉】"] .gloss', (e) => e.textContent);
  check(gloss.startsWith('〔一〕人が考えや気持ち') || gloss.includes('人が考えや気持ち'), 'the gloss beside ことば: ' + gloss);

  log('opening ことまる: the headword as ruby');
  await page.click('#results a[data-head="ことまる【言丸】"]');
  await waitText(page, '#entry', '言葉をまるごと収めた辞書の名');
  check(await page.$eval('#entry h2 rt', (e) => e.textContent) === 'ことまる', 'the reading as ruby');
  check(await page.$eval('#entry h2 ruby', (e) => e.firstChild.textContent) === '言', 'the form under the ruby');
  check(await page.$eval('#results a[data-head="ことまる【言丸】"] rt', (e) => e.textContent) === 'ことまる', 'ruby in the list');
  check(page.url().includes('e=1.0'), 'URL of the open entry: ' + page.url());
  await page.click('#entry .pos a');
  await page.waitForFunction(() => location.search === '?e=1.0');
  await waitText(page, '#entry', '言葉をまるごと収めた辞書の名');
  await page.goBack();
  await page.waitForSelector('#results a[aria-current="true"]');

  log('following a cross-reference: the kanji 言 of the headword');
  await page.click('#entry h2 a.kanji');
  await waitText(page, '#entry', '口に出して話す');
  check(page.url().includes('m=2'), 'URL of the kanji entry: ' + page.url());
  check((await text(page, '#entry h2')).replace(/\s/g, '').startsWith('言【ゲン・いう】'), 'kanji entry heading');
  const big = await page.$eval('#entry .bigkanji', (e) => parseFloat(getComputedStyle(e).fontSize));
  check(big >= 96, 'the kanji is ' + big + ' px');
  const facts = await page.$$eval('#entry .kanjifacts dt', (d) => d.map((x) => x.textContent));
  check(facts.includes('音読み') && facts.includes('訓読み'), 'the kanji facts: ' + facts.join(' '));
  await views(page, 'kanji-entry');

  log('back and forward');
  await page.goBack();
  await waitText(page, '#entry', '言葉をまるごと収めた辞書の名');
  check((await page.$eval('#q', (e) => e.value)) === 'koto', 'search box after back');
  await page.goForward();
  await waitText(page, '#entry', '口に出して話す');

  log('an entry with a picture shown in the page, and its cross-reference in the text');
  await page.goto(srv.url + '?q=wa');
  await page.waitForSelector('#entry .media img');
  const img = await page.$eval('#entry .media img', (e) => ({ ok: e.complete && e.naturalWidth === 48, src: e.getAttribute('src') }));
  check(img.ok, 'the picture did not load: ' + JSON.stringify(img));
  check(img.src === '/media/1/ring.fif', 'picture URL ' + img.src);
  await page.screenshot({ path: path.join(work, 'screenshot.png') });
  await page.click('#entry a.xref');
  await waitText(page, '#entry', '円い形。円。');

  log('a picture link to a file the browser cannot show: offered for download with its type');
  const media = await page.$eval('#entry .media a.file', (a) => ({ href: a.getAttribute('href'), download: a.getAttribute('download'), text: a.parentElement.innerText }));
  check(media.href === '/media/1/maru.fif' && media.download === 'maru.fif', 'download link ' + JSON.stringify(media));
  check(media.text.includes('image/fif'), 'the type is not shown: ' + media.text);
  await page.click('#entry .media a.file');
  check((await arrived('maru.fif')).startsWith('placeholder figure'), 'the downloaded file differs');
  const fetched = await page.evaluate(async (u) => {
    const r = await fetch(u);
    return { status: r.status, type: r.headers.get('content-type'), disp: r.headers.get('content-disposition') };
  }, media.href);
  check(fetched.status === 200 && fetched.type === 'image/fif' && /^attachment/.test(fetched.disp),
    'the file as served: ' + JSON.stringify(fetched));

  log('common words first: Enter on taberu opens たべる【食べる】 before たべる【喰べる】');
  await page.goto(srv.url);
  await page.waitForSelector('#q');
  await page.type('#q', 'taberu');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /[?&]q=taberu(&|$)/.test(location.search));
  await waitText(page, '#entry', 'to live on');
  const order = await page.$$eval('#results a', (as) => as.map((a) => a.dataset.head));
  check(order.join(' ') === 'たべる【食べる】 たべる【喰べる】', 'the order: ' + order.join(' '));

  log('EDICT\'s codes as labels that say what they mean');
  const tags = await page.$$eval('#entry .tag', (ts) => ts.map((t) => t.textContent + '=' + t.dataset.tip));
  check(tags.includes('v1=一段動詞') && tags.includes('vt=他動詞'), 'the labels: ' + tags.join(' '));
  await page.hover('#entry .tag');
  const tip = await page.$eval('#entry .tag', (t) => getComputedStyle(t, '::after').content);
  check(tip.includes('一段動詞'), 'the label\'s meaning on hover: ' + tip);
  check(await page.$eval('#entry', (e) => e.textContent.includes('(1)') && e.textContent.includes('to eat')), 'the sense number and gloss');
  await views(page, 'word-entry');

  log('a word of two readings at one position (the sample\'s 日本) is one result with both');
  await page.goto(srv.url + '?q=ni*');
  await page.waitForSelector('#results a[data-head]');
  const nihon = await page.$$eval('#results a', (as) => as.map((a) => a.dataset.head + '|' + ((a.querySelector('.also') || {}).textContent || '')));
  const ones = nihon.filter((x) => x.includes('日本'));
  check(ones.length === 1 && /にっぽん【日本】|にほん【日本】/.test(ones[0].split('|')[1]), 'the readings of 日本: ' + nihon.join(', '));

  log('more results: the next page of もり*');
  await page.goto(srv.url);
  await page.waitForSelector('#q');
  await page.type('#q', 'mori');
  await waitText(page, '#results .count', '件中');
  const before = await page.$$eval('#results a', (as) => as.length);
  check(before === 30, 'the first page holds ' + before);
  check((await text(page, '#results .count')) === moriwords.length + '件中30件を表示', 'count line ' + (await text(page, '#results .count')));
  await page.click('#results .more');
  await page.waitForFunction((n) => document.querySelectorAll('#results a').length === n, {}, moriwords.length);
  check(!(await page.$('#results .more')), 'more after the last page');
  const next = 'もり' + moriwords[30] + '【森' + moriwords[30] + '】';
  check(await page.evaluate(() => document.activeElement.dataset.head) === next, 'the first new result is not focused');

  log('history and favourites: a starred entry survives a reload');
  await page.goto(srv.url + '?q=taberu');
  await waitText(page, '#entry', 'to live on');
  await page.click('#entry .star');
  check(await page.$eval('#entry .star', (b) => b.getAttribute('aria-pressed')) === 'true', 'star not pressed');
  await page.reload();
  await waitText(page, '#entry', 'to live on');
  check(await page.$eval('#entry .star', (b) => b.getAttribute('aria-pressed')) === 'true', 'the star did not survive a reload');
  await page.goto(srv.url + '?v=saved');
  await page.waitForSelector('#starlist li');
  const stars = await text(page, '#starlist');
  check(stars.includes('to eat'), 'favourites: ' + stars);
  const hist = await page.$$eval('#histlist li a', (as) => as.map((a) => a.getAttribute('href')));
  check(hist.includes('?e=1.0') && hist.length >= 3, 'history: ' + hist.join(' '));
  await views(page, 'saved');

  log('the TSV export, and importing it again');
  await page.click('#starexport');
  const tsv = await arrived('kotomaru-favourites.tsv');
  const rows = tsv.trim().split('\n');
  check(rows[0] === 'term\treading\tgloss\tposition', 'TSV header ' + rows[0]);
  check(rows.length === 2 && /^食べる\tたべる\tto eat\t\d+\.\d+$/.test(rows[1]), 'TSV rows: ' + JSON.stringify(rows));
  await page.click('#starlist li button');
  await page.waitForSelector('#starlist .empty');
  const file = path.join(work, 'import.tsv');
  fs.writeFileSync(file, tsv + 'まる\tまる\t円い形\t1.189\n山\tサン・やま\t高い土地\t-m2 4.0\n');
  await (await page.$('#starimport')).uploadFile(file);
  await page.waitForFunction(() => document.querySelectorAll('#starlist li').length === 3);
  const back = await page.$$eval('#starlist li a', (as) => as.map((a) => a.getAttribute('href')));
  check(back.includes('?e=1.189') && back.includes('?m=2&e=4.0'), 'imported favourites: ' + back.join(' '));
  await page.reload();
  await page.waitForFunction(() => document.querySelectorAll('#starlist li').length === 3);

  log('kanji search by total strokes and radical');
  await page.goto(srv.url);
  await page.click('nav a[href="?m=2"]');
  await page.waitForSelector('#kstrokes');
  await page.waitForNetworkIdle({ idleTime: 100 });
  await page.type('#kstrokes', '3');
  await page.click('#kradbtn');
  // The radicals by their strokes: やま among those of 3.
  const yamabtn = 'xpath/.//div[@id="radpicker"]/h3[.="3画"]/following-sibling::div[1]/button[@aria-label="山\u3000やま"]';
  await page.waitForSelector(yamabtn);
  await axe(page, 'the radical picker');
  await (await page.$(yamabtn)).click();
  await waitText(page, '#entry', 'まわりより高く盛り上がった土地');
  const kanji = await text(page, '#results');
  check(kanji.includes('1件') && kanji.includes('山'), 'kanji results: ' + kanji);
  check(decodeURIComponent(page.url()).includes('q=/3/.49'), 'URL of the kanji search: ' + page.url());
  await page.screenshot({ path: path.join(work, 'screenshot-kanji.png') });

  log('handwriting: 山 drawn with the mouse is offered and opens its entry');
  await page.goto(srv.url + '?m=2');
  await page.click('#handbtn');
  await page.waitForSelector('#hand');
  if (fs.existsSync(model)) {
    await draw(page, yama);
    const got = await candidates(page);
    check(got.slice(0, 5).includes('山'), 'candidates for 山: ' + got.join(' '));
    const held = await page.evaluate(async (ks) => {
      const out = [];
      for (const k of ks) out.push((await (await fetch('/api/search?m=2&mode=headwords&q=' + encodeURIComponent(k))).json()).result.count > 0);
      return out;
    }, got);
    check(held.every((x) => x), 'a candidate the kanji dictionary lacks: ' + got.join(' '));
    await views(page, 'handwriting');
    const [cand] = await page.$$('xpath/.//div[@id="handcands"]/a[.="山"]');
    await cand.click();
    await waitText(page, '#entry', 'まわりより高く盛り上がった土地');
  } else {
    log('handwriting: the model (' + model + ') is not installed; its drawing is not tried');
  }
  log('handwriting without the model: the canvas says it is not installed');
  const page2 = await browser.newPage();
  await japanese(page2);
  await watch(page2, problems);
  await page2.goto(bare.url + '?m=2');
  await page2.click('#handbtn');
  await waitText(page2, '#handnote', 'インストールされていません');
  check(await page2.$eval('#hand', (c) => c.classList.contains('off')), 'the canvas is not off');
  await axe(page2, 'handwriting without the model');
  await page2.screenshot({ path: path.join(shots, 'handwriting-none.png') });

  log('a study card: AnkiConnect that does not answer');
  await page2.goto(bare.url + '?q=wa');
  await page2.waitForSelector('#entry .anki');
  await page2.click('#entry .anki');
  await waitText(page2, '#entry .ankimsg', '応答しません');
  await page2.close();

  log('a study card: AnkiConnect refuses the page\'s origin, the page says how to allow it');
  await page.goto(srv.url + '?q=wa');
  await page.waitForSelector('#entry .anki');
  await page.click('#entry .anki');
  await waitText(page, '#entry .ankimsg', 'webCorsOriginList');
  check((await text(page, '#entry .ankimsg')).includes(srv.origin), 'the message names the origin');
  await axe(page, 'the refused card');
  await page.screenshot({ path: path.join(shots, 'anki-refused.png') });

  log('a study card: permission asked and granted, deck and note type chosen, the note received');
  await page.click('#entry .ankiask');
  await page.waitForSelector('#ankidlg[open]');
  await page.select('#ankideck', '日本語');
  await page.select('#ankimodel', 'Basic');
  await axe(page, 'the card dialog');
  await page.screenshot({ path: path.join(shots, 'anki-dialog.png') });
  await page.click('#ankisend');
  await waitText(page, '#entry .ankimsg', '日本語');
  check(anki.st.notes.length === 1, 'notes received: ' + anki.st.notes.length);
  const note = anki.st.notes[0];
  check(note.deckName === '日本語' && note.modelName === 'Basic', 'deck and type: ' + note.deckName + ', ' + note.modelName);
  check(note.fields.Front === 'わ【輪】' && note.fields.Back.includes('円い形のもの。'), 'the note\'s text: ' + JSON.stringify(note.fields));
  check(note.picture && note.picture.length === 1 && Buffer.from(note.picture[0].data, 'base64').equals(png()) &&
    note.picture[0].fields[0] === 'Back', 'the picture attached: ' + JSON.stringify(note.picture && note.picture.map((p) => p.filename)));
  log('a study card: the deck and note type are remembered');
  await page.reload();
  await page.waitForSelector('#entry .anki');
  await page.click('#entry .anki');
  await page.waitForFunction((n) => document.querySelector('#entry .ankimsg') && document.querySelector('#entry .ankimsg').textContent.includes('日本語'));
  check(anki.st.notes.length === 2 && anki.st.notes[1].deckName === '日本語', 'the second card went to ' + (anki.st.notes[1] || {}).deckName);

  log('a front-matter text as a page');
  await page.goto(srv.url);
  await page.click('nav a[href="?t=4"]');
  await waitText(page, '#text', '見出しは「読み【表記】」の形で示します');
  await views(page, 'text');

  log('the keyboard alone: / to the box, a term, Enter, the arrows, Enter');
  await page.keyboard.press('/');
  check(await page.$eval('#q', (e) => e === document.activeElement), '/ did not focus the box');
  await page.keyboard.type('*maru');
  await page.waitForSelector('#results a[data-head="まる【丸】"]');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  const focused = await page.evaluate(() => document.activeElement.dataset.head);
  check(focused === 'ことまる【言丸】', 'the second result is not focused: ' + focused);
  await page.keyboard.press('Enter');
  await waitText(page, '#entry', '言葉をまるごと収めた辞書の名');
  await page.keyboard.press('Escape');
  check(await page.$eval('#q', (e) => e === document.activeElement), 'Escape did not return to the box');
  for (let k = 0; k < '*maru'.length; k++) await page.keyboard.press('Backspace');
  await page.keyboard.type('kaze');
  await page.keyboard.press('Enter');
  await waitText(page, '#entry', '空気の流れ');

  log('the footer of keys is hidden on a narrow screen');
  check(await page.$eval('#keys', (f) => getComputedStyle(f).display !== 'none'), 'no footer on a wide screen');
  await page.setViewport({ width: 390, height: 820 });
  check(await page.$eval('#keys', (f) => getComputedStyle(f).display === 'none'), 'the footer on a narrow screen');
  await page.setViewport({ width: 1200, height: 820 });

  log('dark and light: the system\'s preference, then the toggle, kept across a reload');
  const ctx = await browser.createBrowserContext();
  const fresh = await ctx.newPage();
  await watch(fresh, problems);
  const bg = () => fresh.evaluate(() => getComputedStyle(document.body).backgroundColor);
  const dark = (c) => c.match(/\d+/g).slice(0, 3).reduce((a, b) => a + Number(b), 0) < 200;
  await fresh.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  await fresh.goto(srv.url + '?q=kotoba');
  await waitText(fresh, '#entry', '人が考えや気持ち');
  check(dark(await bg()), 'a dark preference shows ' + (await bg()));
  await fresh.click('#themebtn');
  check(!dark(await bg()), 'the toggle did not make it light: ' + (await bg()));
  await fresh.reload();
  await waitText(fresh, '#entry', '人が考えや気持ち');
  check(!dark(await bg()), 'light was not kept: ' + (await bg()));
  await fresh.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
  await fresh.click('#themebtn');
  check(dark(await bg()), 'the toggle did not make it dark under a light preference');

  log('English and Japanese: the browser\'s language, then the toggle, kept across a reload');
  check(await fresh.evaluate(() => document.documentElement.lang) === 'en', 'an English browser gets ' + (await fresh.evaluate(() => document.documentElement.lang)));
  check((await text(fresh, '#results .count')) === '1 result', 'English count: ' + (await text(fresh, '#results .count')));
  check((await fresh.$eval('#entry .star', (b) => b.textContent)).includes('Add to favourites'), 'English entry tools');
  check((await text(fresh, '#entry')).includes('人が考えや気持ち'), 'the dictionary\'s text is untouched');
  await fresh.click('#langbtn');
  await waitText(fresh, '#results .count', '1件');
  check(await fresh.evaluate(() => document.documentElement.lang) === 'ja', 'the toggle did not make it Japanese');
  await fresh.reload();
  await waitText(fresh, '#results .count', '1件');
  await fresh.click('#langbtn');
  await waitText(fresh, '#results .count', '1 result');
  await views(fresh, 'english', srv.url + '?q=taberu');
  await ctx.close();

  log('the views of the server\'s further features, where it offers them');
  const info = await page.evaluate(async () => (await fetch('/api/info')).json());
  const features = info.features || [];
  if (features.includes('deinflect')) {
    await page.goto(srv.url + '?q=tabeta');
    await page.waitForSelector('#deinote:not([hidden])');
    const note2 = await text(page, '#deinote');
    check(note2.includes('→') && note2.includes('たべる') && note2.includes('過去'),
      'the deinflection note names the base and its reasons in the page\'s language: ' + note2);
    await views(page, 'deinflected');
  } else {
    log('deinflection: not offered by this server');
  }
  if (features.includes('scan')) {
    await page.goto(srv.url + '?v=scan');
    await page.type('#scantext', '言葉を食べた');
    await page.click('#scanform button');
    await page.waitForSelector('#scanwords a');
    await views(page, 'scan');
    await page.click('#scanwords a');
    await page.waitForSelector('#entry h2');
  } else {
    log('sentence scan: not offered by this server');
  }
  if (features.includes('text')) {
    await page.goto(srv.url);
    await page.waitForSelector('#smode:not([hidden])');
    await page.select('#smode', 'text');
    await page.type('#q', '辞書');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#results a');
    const first = await page.$eval('#results', (e) => e.textContent);
    check(first.length > 0, 'the full-text results list something');
    await views(page, 'fulltext');
  } else {
    log('full-text search: not offered by this server');
  }

  await views(page, 'home', srv.url);
  check(problems.length === 0, problems.join('; '));
}

async function main() {
  fs.rmSync(shots, { recursive: true, force: true });
  fs.mkdirSync(shots, { recursive: true });
  const stops = [];
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run', '--lang=en-US', '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let browser;
  try {
    let srv;
    if (realdict) {
      log('starting the server on ' + realdict);
      srv = await startserver(realdict, []);
      stops.push(() => srv.proc.kill('SIGTERM'));
    } else {
      log('compiling the dictionary');
      const dict = builddict();
      log('starting the fake AnkiConnect and the servers');
      const anki = await fakeanki();
      stops.push(() => anki.srv.close());
      srv = await startserver(dict, ['--anki', '127.0.0.1:' + anki.port]);
      stops.push(() => srv.proc.kill('SIGTERM'));
      // A server without the handwriting model, and with AnkiConnect at a
      // port where nothing listens (the fake's own, closed again).
      const closed = await fakeanki();
      const deadport = closed.port;
      await new Promise((r) => closed.srv.close(r));
      const bare = await startserver(dict, ['--handwriting', 'none', '--anki', '127.0.0.1:' + deadport]);
      stops.push(() => bare.proc.kill('SIGTERM'));
      srv.anki = anki;
      srv.bare = bare;
    }
    log('starting chromium');
    browser = await puppeteer.launch({ executablePath: chromium(), headless: false, args, userDataDir: profile });
    if (realdict) await realchecks(browser, srv);
    else await samplechecks(browser, srv, srv.bare, srv.anki);
    log('passed; screenshots in ' + shots);
  } finally {
    if (browser) await browser.close();
    for (const stop of stops) stop();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error('browser: failed at "' + step + '": ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
