// Reads 3D Tiles and I3S files with the readers of others, and prints one JSON object that maps
// each file named on the command line to what they found in it:
//
//   corners  three for each triangle, flattened, in the output system
//   links    the files it refers to, relative to its folder, each with the spheres
//            [x, y, z, radius] that must hold all that is reached through it
//   problems what the readers or the glTF validator found wrong
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { parse } from '@loaders.gl/core';
import { Tiles3DLoader } from '@loaders.gl/3d-tiles';
import { GLTFLoader, postProcessGLTF } from '@loaders.gl/gltf';
import { I3SContentLoader, COORDINATE_SYSTEM } from '@loaders.gl/i3s';
import validator from 'gltf-validator';

const kB3dmHeaderBytes = 28;

// The readers talk about what they do, on the stream that carries the report.
for (const chatter of ['log', 'info', 'warn', 'debug']) console[chatter] = () => {};

async function readJson(file) {
  return JSON.parse(await readFile(file, 'utf8'));
}

/// A tileset's tiles, each of whose sphere holds its own content and that of the tiles below.
function tilesetLinks(tile, spheres, links) {
  const own = tile.boundingVolume?.sphere ? [...spheres, tile.boundingVolume.sphere] : spheres;
  const url = tile.content?.url ?? tile.content?.uri;
  if (url) links.push({ file: url, spheres: own });
  for (const child of tile.children ?? []) tilesetLinks(child, own, links);
}

/// The b3dm's glTF body, so that the validator can judge it.
function glbOf(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const tables = [12, 16, 20, 24].reduce((sum, at) => sum + view.getUint32(at, true), 0);
  return bytes.subarray(kB3dmHeaderBytes + tables);
}

async function readB3dm(file, result) {
  const bytes = new Uint8Array(await readFile(file));
  const glb = glbOf(bytes);
  const version = new DataView(glb.buffer, glb.byteOffset).getUint32(4, true);
  if (version === 2) {
    const report = await validator.validateBytes(glb);
    for (const message of report.issues.messages) {
      if (message.severity === 0) result.problems.push(`${message.code} ${message.pointer ?? ''}: ${message.message}`);
    }
  }
  const tile = await parse(bytes.buffer, Tiles3DLoader, { '3d-tiles': { loadGLTF: false } });
  if (tile.type !== 'b3dm') result.problems.push(`a tile of type ${tile.type}`);
  // Its own glTF step would decode the images, which node cannot.
  const gltf = postProcessGLTF(
    await parse(tile.gltfArrayBuffer, GLTFLoader, { gltf: { loadImages: false, normalize: true } }),
  );
  const centre = gltf.extensions?.CESIUM_RTC?.center ?? [0, 0, 0];
  for (const mesh of gltf.meshes ?? []) {
    for (const primitive of mesh.primitives) {
      const positions = primitive.attributes.POSITION.value;
      const indices = primitive.indices.value;
      for (const index of indices) {
        // The body is y-up: (x, y, z) there is (x, -z, y) here.
        const [x, y, z] = positions.subarray(3 * index, 3 * index + 3);
        result.corners.push(centre[0] + x, centre[1] - z, centre[2] + y);
      }
    }
  }
}

function i3sNodeLinks(node, result) {
  for (const child of node.children ?? []) {
    result.links.push({ file: `${child.href}/3dNodeIndexDocument.json`, spheres: [child.mbs] });
  }
  for (const resource of [...(node.geometryData ?? []), ...(node.featureData ?? [])]) {
    const extension = resource.href.startsWith('./geometries/') ? '.bin' : '.json';
    result.links.push({ file: resource.href + extension, spheres: [node.mbs] });
  }
  for (const resource of node.textureData ?? []) result.links.push({ file: `${resource.href}.bin`, spheres: [] });
  if (node.sharedResource) result.links.push({ file: 'shared/sharedResource.json', spheres: [] });
}

/// A geometry buffer holds positions relative to its node's centre.
async function readI3sGeometry(file, result) {
  const nodeFolder = path.dirname(path.dirname(file));
  const node = await readJson(path.join(nodeFolder, '3dNodeIndexDocument.json'));
  const layer = await readJson(path.join(nodeFolder, '../../3dSceneLayer.json'));
  const content = await parse((await readFile(file)).buffer, I3SContentLoader, {
    i3s: {
      tile: { mbs: node.mbs },
      tileset: { store: layer.store },
      coordinateSystem: COORDINATE_SYSTEM.LNGLAT_OFFSETS,
    },
  });
  const positions = content.attributes.positions.value;
  for (let i = 0; i < positions.length; i += 3) {
    for (let axis = 0; axis < 3; ++axis) result.corners.push(node.mbs[axis] + positions[i + axis]);
  }
  if (content.vertexCount * 3 !== positions.length) result.problems.push('vertex count differs');
}

async function readOne(file) {
  const result = { corners: [], links: [], problems: [] };
  try {
    const name = path.basename(file);
    if (file.endsWith('.b3dm')) {
      await readB3dm(file, result);
    } else if (name === '3dNodeIndexDocument.json') {
      i3sNodeLinks(await readJson(file), result);
    } else if (file.endsWith('.bin') && path.basename(path.dirname(file)) === 'geometries') {
      await readI3sGeometry(file, result);
    } else if (file.endsWith('.json')) {
      const document = await readJson(file);
      if (document.root) tilesetLinks(document.root, [], result.links);
    }
  } catch (error) {
    result.problems.push(String(error?.stack ?? error));
  }
  return result;
}

const files = process.argv.slice(2);
const report = {};
for (const file of files) report[file] = await readOne(file);
process.stdout.write(JSON.stringify(report));
