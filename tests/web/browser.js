// The web page end to end in headless chromium: kotomaru-web serves the
// sample dictionary (with one entry of the test's own beside it, holding a
// picture the browser can show and a cross-reference in its text) on a
// free port; the test types, reads, follows links, searches kanji by
// strokes and radical, reads a front-matter text, goes back and forward,
// works the keyboard, and saves screenshots.
// Usage: node browser.js KOTOMARU-WEB KOTOMARU-MKDICT SAMPLE-SOURCE WORK-DIR
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const [server, mkdict, sample, work] = process.argv.slice(2);
const puppeteer = require(path.join(work, 'node_modules', 'puppeteer-core'));
const deadline = 20000; // ms any one step may take

let step = 'start';
function log(s) {
  step = s;
  process.stdout.write('browser: ' + s + '\n');
}
function check(ok, what) {
  if (!ok) throw new Error(what);
}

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

function builddict() {
  const extra = path.join(work, 'extra');
  fs.mkdirSync(extra, { recursive: true });
  fs.writeFileSync(path.join(extra, 'ring.fif'), png());
  fs.writeFileSync(path.join(extra, 'extra.txt'),
    '# The browser test\'s own entry: a picture in a format browsers show, and a cross-reference.\n' +
    '@media .\n\n' +
    '@entry わ【輪】\n' +
    '円い形のもの。{fig:ring}\n' +
    '⇒まる\n');
  const dict = path.join(work, 'dict');
  execFileSync(mkdict, ['-q', '--force', '--suffix', '-o', dict, sample, path.join(extra, 'extra.txt')]);
  return dict;
}

// The server on a free port: the address is the first line it prints.
function startserver(dict) {
  return new Promise((resolve, reject) => {
    const p = spawn(server, ['-d', dict, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    const timer = setTimeout(() => reject(new Error('the server printed no address')), deadline);
    p.on('exit', (code) => reject(new Error('the server ended with status ' + code)));
    p.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) {
        clearTimeout(timer);
        resolve({ proc: p, url: m[0] });
      }
    });
  });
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
    return e && e.innerText.includes(w);
  }, { timeout: deadline }, sel, want);
}

async function main() {
  log('compiling the dictionary');
  const dict = builddict();
  log('starting the server');
  const srv = await startserver(dict);
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  const downloads = path.join(work, 'downloads');
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads);
  const args = ['--headless', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run', '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  log('starting chromium');
  const browser = await puppeteer.launch({ executablePath: chromium(), headless: false, args, userDataDir: profile });
  try {
    const page = await browser.newPage();
    page.setDefaultTimeout(deadline);
    await page.setViewport({ width: 1100, height: 760 });
    const problems = [];
    page.on('pageerror', (e) => problems.push('page error: ' + e.message));
    page.on('console', (m) => {
      if (m.type() === 'error' && !/favicon|404/.test(m.text())) problems.push('console: ' + m.text());
    });

    log('typing koto: the prefix search lists ことば and ことまる');
    await page.goto(srv.url);
    await page.waitForSelector('#q');
    await page.type('#q', 'koto', { delay: 40 });
    await waitText(page, '#results', 'ことまる【言丸】');
    const listed = await text(page, '#results');
    check(listed.includes('ことば【言葉】'), 'ことば not listed: ' + listed);
    check(page.url().includes('q=koto*') || page.url().includes('q=koto%2A'), 'URL while typing: ' + page.url());

    log('opening ことまる');
    const [link] = await page.$$('xpath/.//div[@id="results"]//a[contains(., "ことまる【言丸】")]');
    await link.click();
    await waitText(page, '#entry', '言葉をまるごと収めた辞書の名');
    check((await text(page, '#entry h2')).startsWith('ことまる【言丸】'), 'entry heading');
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
    check((await text(page, '#entry h2')).startsWith('言【ゲン・いう】'), 'kanji entry heading');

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
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.click('#entry .media a.file');
    const got = path.join(downloads, 'maru.fif');
    for (let t = 0; !fs.existsSync(got) && t < deadline; t += 100) await new Promise((r) => setTimeout(r, 100));
    check(fs.existsSync(got), 'the download did not arrive');
    check(fs.readFileSync(got, 'utf8').startsWith('placeholder figure'), 'the downloaded file differs');
    const fetched = await page.evaluate(async (u) => {
      const r = await fetch(u);
      return { status: r.status, type: r.headers.get('content-type'), disp: r.headers.get('content-disposition') };
    }, media.href);
    check(fetched.status === 200 && fetched.type === 'image/fif' && /^attachment/.test(fetched.disp),
      'the file as served: ' + JSON.stringify(fetched));

    log('kanji search by total strokes and radical');
    await page.click('nav a[href="?m=2"]');
    await page.waitForSelector('#kstrokes');
    await page.type('#kstrokes', '3');
    await page.click('#kradbtn');
    // The radicals by their strokes: やま among those of 3.
    const yama = 'xpath/.//div[@id="radpicker"]/h3[.="3画"]/following-sibling::div[1]/button[@aria-label="山\u3000やま"]';
    await page.waitForSelector(yama);
    await (await page.$(yama)).click();
    await waitText(page, '#entry', 'まわりより高く盛り上がった土地');
    const kanji = await text(page, '#results');
    check(kanji.includes('1件') && kanji.includes('山'), 'kanji results: ' + kanji);
    check(decodeURIComponent(page.url()).includes('q=/3/.49'), 'URL of the kanji search: ' + page.url());
    await page.screenshot({ path: path.join(work, 'screenshot-kanji.png') });

    log('a front-matter text as a page');
    await page.click('nav a[href="?t=4"]');
    await waitText(page, '#text', '見出しは「読み【表記】」の形で示します');

    log('the keyboard alone: / to the box, a term, Enter, the arrows, Enter');
    await page.keyboard.press('/');
    check(await page.$eval('#q', (e) => e === document.activeElement), '/ did not focus the box');
    await page.keyboard.type('*maru');
    await waitText(page, '#results', 'まる【丸】');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    const focused = await page.evaluate(() => document.activeElement.innerText);
    check(focused.includes('ことまる【言丸】'), 'the second result is not focused: ' + focused);
    await page.keyboard.press('Enter');
    await waitText(page, '#entry', '言葉をまるごと収めた辞書の名');
    await page.keyboard.press('Escape');
    check(await page.$eval('#q', (e) => e === document.activeElement), 'Escape did not return to the box');
    for (let k = 0; k < '*maru'.length; k++) await page.keyboard.press('Backspace');
    await page.keyboard.type('kaze');
    await page.keyboard.press('Enter');
    await waitText(page, '#entry', '空気の流れ');

    check(problems.length === 0, problems.join('; '));
    log('passed; screenshots in ' + work);
  } finally {
    await browser.close();
    srv.proc.kill('SIGTERM');
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error('browser: failed at "' + step + '": ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
