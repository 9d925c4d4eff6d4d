// Opens the API reference page in Debian's headless Chromium and finds every operation of the API
// description on it: each tag is opened in the page's navigation, which must then list every
// operation of the tag by its link and summary.
//   node tools/reference/check.js URL OPENAPI_JSON      (CHROMIUM: the browser, /usr/bin/chromium)
// Fails on an operation the page does not show, on a script error in the page, and on any request
// beyond the page's own host (the page must work offline and reach no other host: such requests
// are refused, as they would be without a network).
'use strict';
const fs = require('fs');
const { chromium } = require('playwright-core');

const [url, descriptionFile] = process.argv.slice(2);
if (!url || !descriptionFile) {
  console.error('usage: node check.js URL OPENAPI_JSON');
  process.exit(2);
}
const description = JSON.parse(fs.readFileSync(descriptionFile, 'utf8'));
const byTag = new Map();
for (const item of Object.values(description.paths)) {
  for (const op of Object.values(item)) {
    if (!op || !op.operationId) continue;
    const tag = (op.tags || [])[0];
    if (!byTag.has(tag)) byTag.set(tag, []);
    byTag.get(tag).push(op);
  }
}

async function main() {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // Playwright gives each launch a fresh profile directory; the sandbox cannot run as root.
    chromiumSandbox: process.getuid() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  const faults = [];
  try {
    const page = await browser.newPage();
    const own = new URL(url).host;
    await page.route('**/*', (route) => {
      const request = route.request();
      const target = new URL(request.url());
      if (target.host === own || target.protocol === 'data:') return route.continue();
      faults.push(`requested ${request.resourceType()} ${target.href}`);
      return route.abort();
    });
    page.on('pageerror', (e) => faults.push(`script error: ${e.message}`));

    await page.goto(url);
    for (const [tag, ops] of byTag) {
      await page.evaluate((hash) => { window.location.hash = hash; }, `#/${tag}`);
      const links = page.locator(`.menu-item-type-operation a[href^="#/${tag}/"]`);
      try {
        await links.nth(ops.length - 1).waitFor({ timeout: 15000 });
      } catch {
        // Counted below, operation by operation.
      }
      const shown = new Map();
      for (const [href, text] of await links.evaluateAll((as) =>
        as.map((a) => [a.getAttribute('href'), a.textContent]))) {
        shown.set(href.slice(href.lastIndexOf('/') + 1), text);
      }
      for (const op of ops) {
        const text = shown.get(op.operationId);
        if (text === undefined) faults.push(`${op.operationId}: not on the page`);
        else if (!text.includes(op.summary)) faults.push(`${op.operationId}: shown as "${text}", not "${op.summary}"`);
      }
    }
  } finally {
    await browser.close();
  }
  const total = [...byTag.values()].reduce((n, ops) => n + ops.length, 0);
  if (faults.length) {
    console.error(faults.join('\n'));
    console.error(`reference page: ${faults.length} faults (${total} operations)`);
    process.exit(1);
  }
  console.log(`reference page: all ${total} operations shown`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
