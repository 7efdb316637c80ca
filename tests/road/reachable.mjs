// usage: node reachable.mjs FORMAT PRODUCTION-FOLDER TILE...
// Follows the links of a production from its index, and fails unless every link leads to a file,
// every tile is reached, and no model file of the production is left unreached. Formats without an
// index need each tile's root file in the tile's folder.
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { basename, dirname, join, relative } from 'node:path';

const [format, folder, ...tiles] = process.argv.slice(2);
const reached = new Set();
const problems = [];

function reach(file, from) {
  if (!existsSync(file) || !statSync(file).isFile()) {
    problems.push(`${relative(folder, from)} links to missing ${relative(folder, file)}`);
    return false;
  }
  if (reached.has(file)) return false;
  reached.add(file);
  return true;
}

function readJson(file) {
  return JSON.parse(readFileSync(file, 'utf8'));
}

function walkTileset(file, from) {
  if (!reach(file, from)) return;
  const visit = (tile) => {
    const uri = tile.content?.uri ?? tile.content?.url;
    if (uri) {
      const target = join(dirname(file), uri);
      if (uri.endsWith('.json')) walkTileset(target, file);
      else if (reach(target, file) && readFileSync(target).subarray(0, 4).toString() !== 'b3dm')
        problems.push(`${relative(folder, target)} is not b3dm`);
    }
    (tile.children ?? []).forEach(visit);
  };
  visit(readJson(file).root);
}

/// A 3MXB file: "3MXBO", the length of a JSON header, the header, then the resources.
function walk3mxb(file, from) {
  if (!reach(file, from)) return;
  const bytes = readFileSync(file);
  if (bytes.subarray(0, 5).toString() !== '3MXBO') return problems.push(`${file} is not 3MXB`);
  const header = JSON.parse(bytes.subarray(9, 9 + bytes.readUInt32LE(5)).toString());
  for (const node of header.nodes)
    for (const child of node.children) walk3mxb(join(dirname(file), child), file);
}

/// An I3S node: its index document, and the resources that it names without their extensions.
function walkI3SNode(nodeFolder, from) {
  const index = join(nodeFolder, '3dNodeIndexDocument.json');
  if (!reach(index, from)) return;
  const node = readJson(index);
  const resources = [node.sharedResource, ...['featureData', 'geometryData', 'textureData']
    .flatMap((kind) => node[kind] ?? [])].filter(Boolean);
  for (const { href } of resources) {
    const base = join(nodeFolder, href);
    const file = ['.json', '.bin', '/sharedResource.json'].map((end) => base + end).find(existsSync);
    reach(file ?? base, index);
  }
  for (const child of node.children ?? []) walkI3SNode(join(nodeFolder, child.href), index);
}

function filesBelow(path) {
  return readdirSync(path, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? filesBelow(join(path, entry.name)) : [join(path, entry.name)]);
}

const index = {
  CESIUM: () => walkTileset(join(folder, '3dtiles.json'), folder),
  CESIUM_GLOBAL: () => walkTileset(join(folder, 'tileset.json'), folder),
  '3MX': () => {
    const scene = join(folder, 'Production.3mx');
    if (reach(scene, folder))
      for (const layer of readJson(scene).layers) walk3mxb(join(folder, layer.root), scene);
  },
  I3S: () => {
    if (reach(join(folder, '3dSceneLayer.json'), folder)) walkI3SNode(join(folder, 'nodes/root'), folder);
  },
  S3M: () => {
    const scene = join(folder, '3dtiles.scp');
    if (reach(scene, folder)) for (const tile of readJson(scene).tiles) reach(join(folder, tile.url), scene);
  },
};
const rootFile = { OSGB: 'osgb', OBJ: 'obj', FBX: 'fbx', DAE: 'dae' };

if (index[format]) {
  index[format]();
  // A tile is reached when a file of its own is: one in its folder, or named after it. I3S names
  // nodes by their place in the layer instead, and there the check below must do.
  const isOfTile = (tile) => (file) => basename(dirname(file)) === tile || basename(file).startsWith(tile);
  for (const tile of format === 'I3S' ? [] : tiles)
    if (![...reached].some(isOfTile(tile))) problems.push(`no file of ${tile} is reached`);
  // Every model file is part of the scene; viewers and descriptions are not.
  const unreached = filesBelow(folder).filter((file) => !reached.has(file) &&
    !/^(Cesium|S3M_JS)\//.test(relative(folder, file)) && basename(file) !== 'metadata.xml' &&
    !(format === 'S3M' && tiles.some((tile) => file.startsWith(join(folder, tile)))));
  for (const file of unreached) problems.push(`nothing links to ${relative(folder, file)}`);
} else if (rootFile[format]) {
  for (const tile of tiles) reach(join(folder, tile, `${tile}.${rootFile[format]}`), folder);
} else {
  problems.push(`unknown format ${format}`);
}
if (tiles.length === 0) problems.push('no tiles were named');

for (const problem of problems) console.error(problem);
console.log(`${format}: ${reached.size} files reached from the index, ${problems.length} problems`);
process.exit(problems.length ? 1 : 0);
