// usage: node views.mjs DEMO-OUT PICTURES
// Opens what a CESIUM run of the demo wrote in headless Chromium, offline: the production's own
// viewer page must draw the model at the survey's place without a script error, and the report
// must show all its pictures. Screenshots of both go to PICTURES.
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { delimiter, dirname, join } from 'node:path';
import { createRequire } from 'node:module';
import { serve } from '../../scripts/serve.mjs';

const require = createRequire(new URL('../node/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const [out, pictures] = process.argv.slice(2);
// Where the synthetic flight was made, in degrees.
const place = { latitude: 46.5065, longitude: 6.6268 };
const kPlaceTolerance = 0.002;
const kDrawTimeout = 90_000;

const production = /^result: (.*)$/m.exec(readFileSync(join(out, 'survey.log'), 'utf8'))[1];
const executablePath = process.env.PATH.split(delimiter).map((folder) => join(folder, 'chromium'))
  .find(existsSync);
if (!executablePath) throw new Error('chromium is not on PATH');
mkdirSync(pictures, { recursive: true });

const browser = await chromium.launch({
  executablePath,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-quic',
    ...(process.getuid() === 0 ? ['--no-sandbox'] : [])],
});
const failures = [];

/// A page that may reach nothing but the given server, and that records its script errors.
async function openPage(server) {
  const page = await browser.newPage({ viewport: { width: 800, height: 500 } });
  const own = `http://127.0.0.1:${server.address().port}/`;
  await page.route('**/*', (route) =>
    route.request().url().startsWith(own) ? route.continue() : route.abort());
  page.on('pageerror', (error) => failures.push(`script error: ${error.message}`));
  return { page, own };
}

/// Pixels in the middle of the picture that are green grass, grey road or a red roof, as the
/// flight's tie points are coloured, and not the blue of the bare globe or the black of space.
async function modelShare(page) {
  return page.evaluate(async (png) => {
    const image = new Image();
    image.src = `data:image/png;base64,${png}`;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const { data } = context.getImageData(image.width / 4, image.height / 4, image.width / 2, image.height / 2);
    let model = 0;
    for (let i = 0; i < data.length; i += 4) {
      const [r, g, b] = [data[i], data[i + 1], data[i + 2]];
      if ((g > b + 30 && g > r) || (r > b + 60 && r > g + 40)) ++model;
    }
    return model / (data.length / 4);
  }, (await page.screenshot()).toString('base64'));
}

async function checkViewer() {
  const server = await serve(production);
  const { page, own } = await openPage(server);
  await page.goto(`${own}Cesium/index.html`);
  await page.waitForFunction(() => typeof tiles !== 'undefined' && tiles.ready &&
    tiles._statistics.numberOfCommands > 0, null, { timeout: kDrawTimeout });
  // Let the finer levels come in.
  await page.waitForTimeout(3000);
  const centre = await page.evaluate(() => {
    const where = Cesium.Cartographic.fromCartesian(tiles.boundingSphere.center);
    return { latitude: Cesium.Math.toDegrees(where.latitude), longitude: Cesium.Math.toDegrees(where.longitude) };
  });
  if (Math.abs(centre.latitude - place.latitude) > kPlaceTolerance ||
      Math.abs(centre.longitude - place.longitude) > kPlaceTolerance)
    failures.push(`the model is drawn at ${JSON.stringify(centre)}, not at ${JSON.stringify(place)}`);
  const share = await modelShare(page);
  if (share < 0.2) failures.push(`only ${(100 * share).toFixed(1)} % of the middle shows the model`);
  // For a small picture: without the help, and without the stars, which do not compress.
  await page.evaluate(() => {
    cesium_viewer.navigationHelpButton.viewModel.showInstructions = false;
    cesium_viewer.scene.skyBox.show = false;
  });
  await page.waitForTimeout(500);
  await page.screenshot({ path: join(pictures, 'viewer.png'), clip: { x: 160, y: 100, width: 480, height: 300 } });
  console.log(`viewer: model at ${centre.latitude}, ${centre.longitude}; ${(100 * share).toFixed(1)} % of the middle`);
  server.close();
}

async function checkReport() {
  const server = await serve(join(out, 'report'));
  const { page, own } = await openPage(server);
  await page.goto(`${own}report.html`, { waitUntil: 'load' });
  const pictures_ = await page.evaluate(() =>
    [...document.images].map((image) => ({ src: image.getAttribute('src'), shown: image.complete && image.naturalWidth > 0 })));
  for (const needed of ['images/scene_coverage.jpg', 'images/scene_scale_coverage.jpg']) {
    if (!pictures_.some((picture) => picture.src === needed)) failures.push(`the report lacks ${needed}`);
  }
  for (const picture of pictures_.filter((picture) => !picture.shown)) failures.push(`the report does not show ${picture.src}`);
  await page.screenshot({ path: join(pictures, 'report.png') });
  console.log(`report: ${pictures_.length} pictures`);
  server.close();
}

try {
  await checkViewer();
  await checkReport();
} finally {
  await browser.close();
}
for (const failure of failures) console.error(failure);
process.exit(failures.length ? 1 : 0);
