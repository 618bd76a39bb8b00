// Renders every label of a ZPL file to PNG files with zpl-renderer-js, so the
// tests can decode what a printer would print.
// Usage: node zpl_render.cjs <zpl file> <png prefix> <width mm> <height mm> <dots per mm>
// Writes <png prefix>-<n>.png for each label and prints the number of labels.
'use strict';
const fs = require('fs');
// The renderer's Go runtime draws random bytes from globalThis.crypto, which
// Node.js 18 (Debian 12's) only offers as require('crypto').webcrypto.
if (!globalThis.crypto) globalThis.crypto = require('crypto').webcrypto;
const { ready } = require('zpl-renderer-js');

(async () => {
  const [file, prefix, width, height, dpmm] = process.argv.slice(2);
  const { api } = await ready;
  // The stream is bytes; latin1 keeps each byte one character.
  const zpl = fs.readFileSync(file).toString('latin1');
  const labels = await api.zplToBase64MultipleAsync(zpl, Number(width), Number(height), Number(dpmm));
  labels.forEach((png, i) => fs.writeFileSync(`${prefix}-${i}.png`, Buffer.from(png, 'base64')));
  process.stdout.write(`${labels.length}\n`);
})().catch((e) => {
  process.stderr.write(`${e}\n`);
  process.exit(1);
});
