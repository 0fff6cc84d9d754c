// What run.sh hands the tests. Outside its network namespace the host names
// would reach nothing of ours, so the tests refuse to run there.
import { existsSync } from 'node:fs';
import path from 'node:path';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the end-to-end tests through tests/e2e/run.sh`);
  return value;
}

export function certificateDir() {
  return required('KELVA_E2E_CERT_DIR');
}

export function shellBinary(name) {
  const binary = path.join(required('KELVA_BUILD_DIR'), name);
  if (!existsSync(binary)) throw new Error(`${binary} does not exist: build the e2e preset first`);
  return binary;
}
