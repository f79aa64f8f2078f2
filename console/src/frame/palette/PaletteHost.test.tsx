import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import i18next, { type i18n as I18n } from 'i18next';
import { I18nextProvider } from 'react-i18next';
import { MemoryRouter, useLocation, useNavigate } from 'react-router';
import { beforeAll, describe, expect, it, onTestFinished, vi } from 'vitest';
import zhCommon from '../../../public/locales/zh-CN/common.json';
import type { SearchClient, SearchHit } from '../../api/search';
import { usePaletteActions } from './actions';
import type { NavGroup } from '../navigation';
import zhNav from '../../../public/locales/zh-CN/nav.json';
import PaletteHost, { pageFilterField } from './PaletteHost';

// the rail as a user sees it: no settlements, no open API
const NAVIGATION: NavGroup[] = [
  { id: 'overview', labelKey: 'groups.overview', icon: 'x', children: [{ path: '/', labelKey: 'items.dashboard', icon: 'x' }, { path: '/report', labelKey: 'items.report', icon: 'x' }] },
  { id: 'supply', labelKey: 'groups.supply', icon: 'x', children: [{ kind: 'divider' }, { path: '/ad-units', labelKey: 'items.adUnits', icon: 'x' }] },
  { id: 'finance', labelKey: 'groups.finance', icon: 'x', children: [{ path: '/withdrawal', labelKey: 'items.withdrawal', icon: 'x' }] },
];
const label = (key: string) => (key.startsWith('items.') ? zhNav.items : zhNav.groups)[key.split('.')[1] as never] ?? key;

/** A search whose answers the test hands out, in any order. */
function heldSearch() {
  const asked: { query: string; resolve: (hits: SearchHit[]) => void; reject: (error: Error) => void }[] = [];
  const client: SearchClient = {
    searchObjects: (query) => new Promise((resolve, reject) => asked.push({ query, resolve, reject })),
  };
  return { client, asked };
}

function Where() {
  const { pathname } = useLocation();
  return <p data-testid="where">{pathname}</p>;
}

const reloads = { count: 0 };

function fixture(html: string): HTMLElement {
  const root = document.createElement('div');
  root.innerHTML = html;
  document.body.append(root);
  onTestFinished(() => root.remove());
  return root;
}

function Page({ onRequest }: { onRequest: () => void }) {
  usePaletteActions([{ id: 'request', label: '申请提现', run: onRequest }]);
  return (
    <main>
      <input aria-label="页面搜索" type="checkbox" />
      <input aria-label="名称筛选" data-page-filter="" />
      <div data-page-visual="data-panel">
        <button type="button" aria-label="刷新提现" onClick={() => (reloads.count += 1)} />
        <button type="button" aria-label="刷新列表" onClick={() => (reloads.count += 100)} />
      </div>
    </main>
  );
}

function Shell({ search, onRequest = () => undefined }: { search: SearchClient; onRequest?: () => void }) {
  const navigate = useNavigate();
  return (
    <>
      <Page onRequest={onRequest} />
      <Where />
      <PaletteHost navigation={NAVIGATION} label={label} navigate={navigate} search={search} />
    </>
  );
}

let i18n: I18n;
beforeAll(async () => {
  i18n = i18next.createInstance();
  await i18n.init({ lng: 'zh-CN', fallbackLng: 'zh-CN', resources: { 'zh-CN': { common: zhCommon } }, interpolation: { escapeValue: false } });
});

function renderShell(search: SearchClient = heldSearch().client, onRequest?: () => void) {
  return render(
    <I18nextProvider i18n={i18n}>
      <MemoryRouter initialEntries={['/']}>
        <Shell search={search} onRequest={onRequest} />
      </MemoryRouter>
    </I18nextProvider>,
  );
}

// the first opening fetches the palette's own chunk
const LOADING = { timeout: 5000 };

async function openPalette() {
  fireEvent.keyDown(document.body, { key: 'k', ctrlKey: true });
  return screen.findByRole('combobox', {}, LOADING);
}

const optionTexts = () => screen.queryAllByRole('option').map((option) => option.textContent);

describe('the command palette', () => {
  it('opens with Ctrl+K, finds a page by pinyin initials and goes there with Enter', async () => {
    renderShell();
    const input = await openPalette();
    expect(input).toHaveFocus();
    fireEvent.change(input, { target: { value: 'bb' } });
    const active = screen.getByRole('option', { selected: true });
    expect(active).toHaveTextContent('报表');
    expect(input).toHaveAttribute('aria-activedescendant', active.id);
    fireEvent.keyDown(input, { key: 'Enter' });
    await waitFor(() => expect(screen.getByTestId('where')).toHaveTextContent('/report'));
    await waitFor(() => expect(screen.queryByRole('combobox')).toBeNull());
  });

  it('moves the active option with the arrows, wrapping around', async () => {
    renderShell();
    const input = await openPalette();
    fireEvent.change(input, { target: { value: '总览' } });
    expect(optionTexts()).toEqual(['页面首页/', '页面报表/report']);
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    expect(screen.getByRole('option', { selected: true })).toHaveTextContent('报表');
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    expect(screen.getByRole('option', { selected: true })).toHaveTextContent('首页');
    fireEvent.keyDown(input, { key: 'ArrowUp' });
    expect(screen.getByRole('option', { selected: true })).toHaveTextContent('报表');
  });

  it('shows only the answer to the newest text, lands on the object’s page', async () => {
    const { client, asked } = heldSearch();
    renderShell(client);
    const input = await openPalette();
    fireEvent.change(input, { target: { value: 'ban' } });
    await waitFor(() => expect(asked.map((a) => a.query)).toEqual(['ban']));
    fireEvent.change(input, { target: { value: 'banner' } });
    await waitFor(() => expect(asked.map((a) => a.query)).toEqual(['ban', 'banner']));
    await act(async () => asked[1].resolve([{ kind: 'ad_unit', id: 'au-9', name: 'Banner Nine', detail: 'admob' }]));
    await act(async () => asked[0].resolve([{ kind: 'ad_unit', id: 'au-1', name: 'Ban One', detail: '' }]));
    expect(optionTexts()).toEqual(['广告位Banner Nineadmob']);
    fireEvent.keyDown(input, { key: 'Enter' });
    await waitFor(() => expect(screen.getByTestId('where')).toHaveTextContent('/ad-units'));
  });

  it('leaves out objects on pages the user cannot see', async () => {
    const { client, asked } = heldSearch();
    renderShell(client);
    const input = await openPalette();
    fireEvent.change(input, { target: { value: 'key' } });
    await waitFor(() => expect(asked).toHaveLength(1));
    await act(async () =>
      asked[0].resolve([
        { kind: 'api_key', id: 'k1', name: 'Server key', detail: '' },
        { kind: 'withdrawal', id: 'w1', name: 'W-1', detail: '' },
      ]),
    );
    expect(optionTexts()).toEqual(['提现申请W-1w1']);
  });

  it('says quietly when the search fails and keeps the pages', async () => {
    const { client, asked } = heldSearch();
    renderShell(client);
    const input = await openPalette();
    fireEvent.change(input, { target: { value: 'tx' } });
    await waitFor(() => expect(asked).toHaveLength(1));
    await act(async () => asked[0].reject(new Error('HTTP 500')));
    expect(screen.getByTestId('palette-status')).toHaveTextContent('暂时无法搜索对象');
    expect(optionTexts()).toEqual(['操作申请提现', '页面提现/withdrawal']);
  });

  it('runs the page’s action and closes', async () => {
    const onRequest = vi.fn();
    renderShell(undefined, onRequest);
    const input = await openPalette();
    fireEvent.change(input, { target: { value: '申请' } });
    expect(optionTexts()).toEqual(['操作申请提现']);
    fireEvent.keyDown(input, { key: 'Enter' });
    await waitFor(() => expect(onRequest).toHaveBeenCalledTimes(1));
    await waitFor(() => expect(screen.queryByRole('combobox')).toBeNull());
  });
});

describe('the shortcuts', () => {
  it('g r goes to the report, / focuses the filter, r reloads, and ? lists the shortcuts of visible pages', async () => {
    renderShell();
    fireEvent.keyDown(document.body, { key: 'g' });
    fireEvent.keyDown(document.body, { key: 'r' });
    expect(screen.getByTestId('where')).toHaveTextContent('/report');
    fireEvent.keyDown(document.body, { key: 'g' });
    fireEvent.keyDown(document.body, { key: 's' });
    expect(screen.getByTestId('where')).toHaveTextContent('/report');

    fireEvent.keyDown(document.body, { key: '/' });
    expect(screen.getByLabelText('名称筛选')).toHaveFocus();
    // typed into the field, "g r" is text
    fireEvent.keyDown(screen.getByLabelText('名称筛选'), { key: 'g' });
    fireEvent.keyDown(screen.getByLabelText('名称筛选'), { key: 'h' });
    expect(screen.getByTestId('where')).toHaveTextContent('/report');

    // a form's field is no filter; a field that says it filters is
    expect(pageFilterField(fixture('<main><input aria-label="新应用名称"><input type="checkbox"></main>'))).toBeNull();
    expect(pageFilterField(fixture('<main><input aria-label="名称"><input placeholder="输入名称筛选" id="f"></main>'))?.id).toBe('f');
    expect(pageFilterField(fixture('<main><label for="g">搜索</label><input id="g"></main>'))?.id).toBe('g');
    expect(pageFilterField(fixture('<main><input placeholder="筛选" disabled><input type="search" id="s"></main>'))?.id).toBe('s');

    // r presses each data panel's own refresh button once
    reloads.count = 0;
    fireEvent.keyDown(document.body, { key: 'r' });
    expect(reloads.count).toBe(1);

    fireEvent.keyDown(document.body, { key: '?' });
    const sheet = await screen.findByTestId('shortcut-sheet', {}, LOADING);
    expect(within(sheet).getByText('前往报表')).toBeInTheDocument();
    expect(within(sheet).queryByText('前往结算单')).toBeNull();
  });
});
