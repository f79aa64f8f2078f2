import { describe, expect, it, vi } from 'vitest';
import { createIdentityApi } from './ConsoleFrame';

describe('frame identity API', () => {
  it('reads the user, saves a preset and uploads the picture as avatar.png in field "file"', async () => {
    const request = vi.fn(async (_path: string, _init?: RequestInit) => ({ avatarUrl: '/api/v1/avatars/u1' }) as never);
    const api = createIdentityApi(request as never);
    await api.getMe();
    expect(await api.savePreset('https://img.example/a.png')).toEqual({ avatarUrl: '/api/v1/avatars/u1' });
    await api.upload(new Blob(['png'], { type: 'image/png' }));
    expect(request.mock.calls[0][0]).toBe('/users/me');
    expect(request.mock.calls[1]).toEqual(['/users/me/avatar/preset', { method: 'POST', body: JSON.stringify({ presetUrl: 'https://img.example/a.png' }) }]);
    const [path, init] = request.mock.calls[2];
    expect(path).toBe('/users/me/avatar');
    const file = (init!.body as FormData).get('file') as File;
    expect(file.name).toBe('avatar.png');
    expect(file.type).toBe('image/png');
  });
});
