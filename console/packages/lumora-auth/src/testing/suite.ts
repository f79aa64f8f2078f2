// The hooks the sign-in test files share: one test backend for the whole file, and before
// each test a clean slate (no desktop host, no tokens, empty storage, no routes or recorded
// requests on the backend, product "monetization", an empty in-memory password key vault).
import { afterAll, beforeAll, beforeEach } from 'vitest';
import { setProductId } from '../config';
import { clearTokens } from '../tokenStore';
import { passwordKeyVault } from '../passwordKeyVault';
import { FakeHost, MemoryVault, startBackend, type TestBackend } from './fixtures';

// Call at the top of a test file. The returned handle reads through to the backend, which
// is started before the file's first test and closed after its last.
export function withTestBackend(): TestBackend {
  let backend: TestBackend | undefined;
  const current = () => {
    if (!backend) throw new Error('the test backend is not started yet (use it inside a test or hook)');
    return backend;
  };
  beforeAll(async () => {
    backend = await startBackend();
  });
  afterAll(() => current().close());
  beforeEach(() => {
    FakeHost.uninstall();
    clearTokens();
    sessionStorage.clear();
    localStorage.clear();
    current().seen.length = 0;
    current().routes.clear();
    setProductId('monetization');
    passwordKeyVault.vault = new MemoryVault();
  });
  return {
    get apiBase() {
      return current().apiBase;
    },
    get origin() {
      return current().origin;
    },
    get seen() {
      return current().seen;
    },
    get routes() {
      return current().routes;
    },
    close: () => current().close(),
  };
}
