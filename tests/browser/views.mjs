// usage: node views.mjs DEMO-OUT PICTURES
// Opens what a CESIUM run of the demo wrote in headless Chromium, offline: the production's own
// viewer page must draw the model at the survey's place, on the bare globe, without a script error,
// and the report must show all its pictures. Screenshots of both go to PICTURES.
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

/// A screenshot. On a busy computer the browser's compositor now and then fails to give one.
async function screenshot(page, options = {}) {
  for (let tries = 1; ; ++tries) {
    try {
      return await page.screenshot(options);
    } catch (error) {
      if (tries === 3 || !/Unable to capture screenshot/.test(error.message)) throw error;
      await page.waitForTimeout(500);
    }
  }
}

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
  return shareOf(page, { x: 1 / 4, y: 1 / 4, width: 1 / 2, height: 1 / 2 },
    ([r, g, b]) => (g > b + 30 && g > r) || (r > b + 60 && r > g + 40));
}

/// Pixels along the bottom of the picture, below the model, that show the blue of the bare globe.
async function globeShare(page) {
  return shareOf(page, { x: 0, y: 7 / 8, width: 1, height: 1 / 8 }, ([r, g, b]) => b > r + 60 && b > g + 60);
}

/// The share of the pixels in a part of a screenshot (given in fractions of its sides) that
/// `matches` takes, from their red, green and blue.
async function shareOf(page, part, matches) {
  const pixels = await page.evaluate(async ({ png, part }) => {
    const image = new Image();
    image.src = `data:image/png;base64,${png}`;
    await image.decode();
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    return [...context.getImageData(part.x * image.width, part.y * image.height,
      part.width * image.width, part.height * image.height).data];
  }, { png: (await screenshot(page)).toString('base64'), part });
  let matched = 0;
  for (let i = 0; i < pixels.length; i += 4) if (matches(pixels.slice(i, i + 3))) ++matched;
  return matched / (pixels.length / 4);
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
  // Offline, the model lies on the bare ellipsoid, not in space.
  const globe = await globeShare(page);
  if (globe < 0.5) failures.push(`only ${(100 * globe).toFixed(1)} % of the bottom shows the globe`);
  // For a small picture: without the help, and without the stars, which do not compress.
  await page.evaluate(() => {
    cesium_viewer.navigationHelpButton.viewModel.showInstructions = false;
    cesium_viewer.scene.skyBox.show = false;
  });
  await page.waitForTimeout(500);
  await screenshot(page, { path: join(pictures, 'viewer.png'), clip: { x: 160, y: 100, width: 480, height: 300 } });
  console.log(`viewer: model at ${centre.latitude}, ${centre.longitude}; ${(100 * share).toFixed(1)} % of the middle,` +
    ` globe ${(100 * globe).toFixed(1)} % of the bottom`);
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
  await screenshot(page, { path: join(pictures, 'report.png') });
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
