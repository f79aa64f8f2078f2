import { describe, expect, it } from 'vitest';
import { createSearchClient, searchHits } from './search';

function recordingFetch(body: unknown, status = 200) {
  const urls: string[] = [];
  const fetch = async (input: string) => {
    urls.push(input);
    return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
  };
  return { urls, fetch };
}

describe('object search', () => {
  it('asks with the text and a bounded limit, and nothing for a blank text', async () => {
    const { urls, fetch } = recordingFetch({ items: [] });
    const client = createSearchClient({ apiBase: 'http://x/api/v1/', fetch });
    await client.searchObjects(' 横幅 & co ', 5);
    await client.searchObjects('a', 1000);
    expect(await client.searchObjects('   ')).toEqual([]);
    expect(urls).toEqual([
      'http://x/api/v1/monetization/search?q=%E6%A8%AA%E5%B9%85+%26+co&limit=5',
      'http://x/api/v1/monetization/search?q=a&limit=50',
    ]);
  });

  it('keeps the hits it can open and drops the rest', () => {
    expect(
      searchHits({
        items: [
          { kind: 'ad_unit', id: 'au-1', name: 'Banner 1', detail: 'admob' },
          { kind: 'api_key', id: 7, name: '', detail: null },
          { kind: 'spaceship', id: 'x', name: 'unknown kind' },
          { kind: 'app', name: 'no id' },
          'not a record',
        ],
      }),
    ).toEqual([
      { kind: 'ad_unit', id: 'au-1', name: 'Banner 1', detail: 'admob' },
      { kind: 'api_key', id: '7', name: '7', detail: '' },
    ]);
    expect(searchHits(null)).toEqual([]);
    expect(searchHits({ items: 'x' })).toEqual([]);
  });

  it('rejects with the service message on a failed answer', async () => {
    const { fetch } = recordingFetch({ message: 'q is too long' }, 400);
    await expect(createSearchClient({ apiBase: 'http://x/api/v1', fetch }).searchObjects('a')).rejects.toThrow('q is too long');
  });
});
