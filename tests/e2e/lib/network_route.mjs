// The namespace's default route, which the desktop's network monitor reads as
// "connected". Only the loopback carries it: nothing leaves the namespace.
import { execFileSync } from 'node:child_process';

export function setDefaultRoute(present) {
  execFileSync('ip', ['route', present ? 'replace' : 'flush', ...(present ? ['default', 'dev', 'lo'] : ['exact', '0.0.0.0/0'])]);
}
