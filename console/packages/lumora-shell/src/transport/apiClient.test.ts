// @vitest-environment node
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { ApiRequestError, apiOriginFromBase, createApiClient } from './apiClient';

interface Seen {
  method: string;
  url: string;
  headers: http.IncomingHttpHeaders;
  body: string;
}
type Reply = { status: number; body?: string; statusMessage?: string };

let server: http.Server;
let origin: string;
let seen: Seen[] = [];
let reply: Reply = { status: 200, body: '{}' };

beforeAll(async () => {
  server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      seen.push({ method: req.method ?? '', url: req.url ?? '', headers: req.headers, body });
      res.statusCode = reply.status;
      if (reply.statusMessage) res.statusMessage = reply.statusMessage;
      res.end(reply.body ?? '');
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));
beforeEach(() => {
  seen = [];
  reply = { status: 200, body: '{"ok":true}' };
});

const client = (extra: Partial<Parameters<typeof createApiClient>[0]> = {}) =>
  createApiClient({ baseUrl: origin + '/', tokenProvider: async () => 'tok', orgIdProvider: () => 'org-7', ...extra });

describe('shell transport', () => {
  it('joins paths to origin + /api/v1 and sends identity headers and JSON content type', async () => {
    await expect(client()('/users/me/avatar/preset', { method: 'POST', body: '{"presetUrl":"x"}' })).resolves.toEqual({ ok: true });
    expect(seen[0]).toMatchObject({ method: 'POST', url: '/api/v1/users/me/avatar/preset' });
    expect(seen[0].headers).toMatchObject({
      authorization: 'Bearer tok',
      'x-enterprise-id': 'org-7',
      'content-type': 'application/json',
    });
  });

  it('keeps a caller content type and leaves multipart bodies alone', async () => {
    await client()('/a', { method: 'POST', body: 'x', headers: { 'Content-Type': 'text/plain' } });
    const form = new FormData();
    form.append('file', new Blob(['png']), 'avatar.png');
    await client()('/users/me/avatar', { method: 'POST', body: form });
    expect(seen[0].headers['content-type']).toBe('text/plain');
    expect(seen[1].headers['content-type']).toMatch(/^multipart\/form-data; boundary=/);
  });

  it('treats failing providers as absent', async () => {
    await client({ tokenProvider: () => Promise.reject(new Error('no')), orgIdProvider: () => Promise.reject(new Error('no')) })('/x');
    expect(seen[0].headers.authorization).toBeUndefined();
    expect(seen[0].headers['x-enterprise-id']).toBeUndefined();
  });

  it('fetches an absolute address of the API origin unchanged, with credentials', async () => {
    await client()(`${origin}/other/path?q=1`);
    expect(seen[0].url).toBe('/other/path?q=1');
    expect(seen[0].headers.authorization).toBe('Bearer tok');
  });

  it('never sends the token or organization to another origin', async () => {
    let captured: RequestInit | undefined;
    const request = createApiClient({
      baseUrl: origin,
      tokenProvider: async () => 'tok',
      orgIdProvider: () => 'org-7',
      fetch: async (_url, init) => {
        captured = init;
        return new Response('{}', { status: 200 });
      },
    });
    await request('https://elsewhere.example/steal');
    const headers = new Headers(captured?.headers);
    expect(headers.has('Authorization')).toBe(false);
    expect(headers.has('X-Enterprise-Id')).toBe(false);
    expect(captured?.credentials).toBe('include');
  });

  it.each<[string, Reply, string, unknown]>([
    ['JSON body', { status: 403, body: '{"message":"forbidden"}' }, 'API 403 /users/me: {"message":"forbidden"}', { message: 'forbidden' }],
    ['text body', { status: 500, body: 'boom' }, 'API 500 /users/me: boom', undefined],
    ['empty body', { status: 502, body: '', statusMessage: 'Bad Gateway' }, 'API 502 /users/me: Bad Gateway', undefined],
  ])('error with %s', async (_label, r, message, responseBody) => {
    reply = r;
    const error = (await client()('/users/me').catch((e: unknown) => e)) as ApiRequestError;
    expect(error).toBeInstanceOf(ApiRequestError);
    expect(error.message).toBe(message);
    expect(error.status).toBe(r.status);
    expect(error.responseBody).toEqual(responseBody);
  });

  it('resolves 204 to nothing and rejects a non-JSON success body', async () => {
    reply = { status: 204 };
    await expect(client()('/notifications/5', { method: 'DELETE' })).resolves.toBeUndefined();
    reply = { status: 200, body: 'not json' };
    await expect(client()('/users/me')).rejects.toBeInstanceOf(SyntaxError);
  });

  it('derives the origin from an API base', () => {
    expect(apiOriginFromBase('http://h:1/api/v1')).toBe('http://h:1');
    expect(apiOriginFromBase('http://h:1/api/v1/')).toBe('http://h:1');
    expect(apiOriginFromBase('http://h:1')).toBe('http://h:1');
  });
});
