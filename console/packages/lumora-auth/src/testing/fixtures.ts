// Test helpers: a programmable backend on loopback, JWT builder and a fake desktop host.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { HOST_OBJECT_NAME, type HostEvent, type SessionCredential } from '../hostCalls';
import type { KeyVault } from '../passwordKeyVault';

export interface SeenRequest {
  method: string;
  path: string;
  headers: http.IncomingHttpHeaders;
  body: unknown;
}

export interface Answer {
  status: number;
  body?: unknown;
}

export type Route = (request: SeenRequest) => Answer | Promise<Answer>;

export interface TestBackend {
  apiBase: string;
  origin: string;
  seen: SeenRequest[];
  routes: Map<string, Route>;
  close(): Promise<void>;
}

export async function startBackend(): Promise<TestBackend> {
  const seen: SeenRequest[] = [];
  const routes = new Map<string, Route>();
  const server = http.createServer((req, res) => {
    let raw = '';
    req.on('data', (chunk) => (raw += chunk));
    req.on('end', async () => {
      const path = (req.url ?? '').replace(/^\/api\/v1/, '');
      let body: unknown;
      try {
        body = raw ? JSON.parse(raw) : undefined;
      } catch {
        body = raw;
      }
      const request = { method: req.method ?? '', path, headers: req.headers, body };
      seen.push(request);
      const route = routes.get(`${request.method} ${path.split('?')[0]}`);
      const answer = route ? await route(request) : { status: 404, body: { message: 'no route' } };
      res.statusCode = answer.status;
      res.setHeader('Content-Type', 'application/json');
      res.end(answer.body === undefined ? '' : JSON.stringify(answer.body));
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    apiBase: `${origin}/api/v1`,
    origin,
    seen,
    routes,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

function b64url(text: string): string {
  return Buffer.from(text, 'utf-8').toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export function makeJwt(claims: Record<string, unknown>): string {
  return `${b64url('{"alg":"HS256"}')}.${b64url(JSON.stringify(claims))}.sig`;
}

export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

type Handler = (event: HostEvent) => void;

/** An in-memory desktop host speaking the console bridge's commands and events. */
export class FakeHost {
  record: Omit<SessionCredential, 'loggedOut'> | null = null;
  loggedOut = false;
  calls: Array<{ name: string; args: Record<string, unknown> | undefined }> = [];
  /** Errors thrown by the next calls of a command, in order. */
  failures = new Map<string, string[]>();
  ssoQueue: string[] = [];
  handoffQueue: string[] = [];
  handlers = new Map<string, Set<Handler>>();
  clock = 1_000;

  install(): this {
    (globalThis as Record<string, unknown>)[HOST_OBJECT_NAME] = {
      invoke: (name: string, args?: Record<string, unknown>) => this.invoke(name, args),
      listen: (event: string, handler: Handler) => this.listen(event, handler),
    };
    return this;
  }

  static uninstall(): void {
    delete (globalThis as Record<string, unknown>)[HOST_OBJECT_NAME];
  }

  credential(): SessionCredential | null {
    if (this.record) return { loggedOut: false, ...this.record };
    if (this.loggedOut) {
      return {
        loggedOut: true,
        accessToken: '',
        refreshToken: '',
        idToken: null,
        expiresAt: 0,
        orgId: null,
        userKey: '',
        scopes: [],
        updatedBy: 'logout',
        updatedAt: 0,
      };
    }
    return null;
  }

  async invoke(name: string, args?: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ name, args });
    const failing = this.failures.get(name);
    if (failing && failing.length > 0) throw failing.shift();
    switch (name) {
      case 'read_session_credential':
        return this.credential();
      case 'write_session_credential': {
        const a = args ?? {};
        const guard = a.expectedSession as Record<string, unknown> | null | undefined;
        if (guard) {
          const current = this.record;
          const same =
            (guard.accessToken ?? null) === (current?.accessToken ?? null) &&
            (guard.refreshToken ?? null) === (current?.refreshToken ?? null) &&
            (guard.userKey ?? null) === (current ? current.userKey : null) &&
            (guard.updatedAt ?? null) === (current?.updatedAt ?? null);
          if (!same) throw 'session changed';
        }
        this.clock += 1;
        this.record = {
          accessToken: a.accessToken as string,
          refreshToken: a.refreshToken as string,
          idToken: (a.idToken as string | null) ?? null,
          expiresAt: a.expiresAt as number,
          orgId: (a.orgId as string | null) ?? null,
          userKey: (a.userKey as string) || (a.orgId ? `:${a.orgId}` : '__legacy__'),
          scopes: a.scopes as string[],
          updatedBy: a.updatedBy as string,
          updatedAt: this.clock,
        };
        this.loggedOut = false;
        return null;
      }
      case 'clear_session_credential':
        this.record = null;
        this.loggedOut = true;
        return null;
      case 'take_pending_sso_results':
        return this.ssoQueue.splice(0);
      case 'take_pending_launcher_handoffs':
        return this.handoffQueue.splice(0);
      default:
        throw `command ${name} not found`;
    }
  }

  async listen(event: string, handler: Handler): Promise<() => void> {
    const set = this.handlers.get(event) ?? new Set<Handler>();
    set.add(handler);
    this.handlers.set(event, set);
    return () => set.delete(handler);
  }

  emit(event: string, payload: unknown): void {
    for (const handler of [...(this.handlers.get(event) ?? [])]) handler({ event, payload });
  }

  callNames(): string[] {
    return this.calls.map((c) => c.name);
  }
}

/** Lets pending promise callbacks and loopback I/O run. */
export async function settle(ms = 30): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, ms));
}

/** The vault as IndexedDB keeps it, in memory: the key object itself, not its bytes. */
export class MemoryVault implements KeyVault {
  key: CryptoKey | null = null;
  broken = false;
  async read() {
    if (this.broken) throw new Error('vault unavailable');
    return this.key;
  }
  async keep(candidate: CryptoKey) {
    this.key ??= candidate;
    return this.key;
  }
  async remove() {
    this.key = null;
  }
}
