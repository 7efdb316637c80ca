// usage: node readme.mjs README SOURCE
// Fails unless every C++ block of the README is a part of the source, word for word, so that the
// client it shows is one that CI compiles.
import { readFileSync } from 'node:fs';

const [readme, source] = process.argv.slice(2).map((file) => readFileSync(file, 'utf8'));
const blocks = [...readme.matchAll(/```cpp\n([\s\S]*?)```/g)].map((match) => match[1]);
const stale = blocks.filter((block) => !source.includes(block));
for (const block of stale) console.error(`not in the source:\n${block}`);
console.log(`${blocks.length} blocks, ${stale.length} not in the source`);
process.exit(blocks.length === 0 || stale.length ? 1 : 0);
