#!/usr/bin/env node
// Usage: check_resources.mjs <file.res> <manifest.json> <publisher.json>
// Prints every fault of the compiled resources and exits 1 when there is one.
import { readFileSync } from 'node:fs';

import { iconGroupId, resourceFaults } from './resource_faults.mjs';

const [resFile, manifestFile, publisherFile] = process.argv.slice(2);
if (!publisherFile) {
  console.error('usage: check_resources.mjs <file.res> <manifest.json> <publisher.json>');
  process.exit(2);
}
const manifest = JSON.parse(readFileSync(manifestFile, 'utf8'));
const publisher = JSON.parse(readFileSync(publisherFile, 'utf8'));
const faults = resourceFaults(readFileSync(resFile), {
  productName: manifest.productName,
  version: manifest.version,
  companyName: publisher.companyName,
  legalNotice: publisher.legalNotice,
});
for (const fault of faults) console.error(`${resFile}: ${fault}`);
if (faults.length) process.exit(1);
console.log(`${resFile}: version, icon group ${iconGroupId} and manifest as expected`);
