// usage: node interrupt.mjs OUT
// Interrupts the demo once its engines run, as Ctrl-C does, and fails if an engine outlives it.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, rmSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const out = process.argv[2];
rmSync(out, { recursive: true, force: true });
const demo = fileURLToPath(new URL('../../scripts/demo.sh', import.meta.url));

/// The processes whose command line names the queue of this run.
function engines() {
  return readdirSync('/proc').filter((pid) => /^\d+$/.test(pid)).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(`${out}/queue`);
    } catch {
      return false;
    }
  });
}

const child = spawn(demo, [out], { stdio: ['ignore', 'pipe', 'inherit'] });
let output = '';
child.stdout.on('data', (chunk) => {
  output += chunk;
  // The terminal's Ctrl-C reaches the script, which runs its children in groups of their own.
  if (output.includes('== surveying') && !child.interrupted) child.interrupted = child.kill('SIGINT');
});
const code = await new Promise((resolve) => child.on('exit', (status) => resolve(status)));
const left = engines();
console.log(output);
console.log(`the demo ended with ${code}; processes left on its queue: ${left.join(' ') || 'none'}`);
process.exit(child.interrupted && code === 130 && left.length === 0 ? 0 : 1);
