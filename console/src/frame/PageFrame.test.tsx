import { render, screen, within } from '@testing-library/react';
import type { ComponentType } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { pageFocus } from './format/pageFocus';
import { PageFocusStrip } from './kit/ControlStrip';
import { PageFrame, type PageProps } from './PageFrame';
import type { PageManifestEntry } from './pageManifest';
import type { View } from './views';

function Probe({ view, apiBase, api, scopes }: PageProps) {
  return (
    // In attributes: the frame's auto-translation rewrites English words in texts.
    <p data-testid="probe" data-props={`${view}|${apiBase}|${typeof api.listNetworks}|${scopes.join(',')}`} />
  );
}

let order = 0;
function entry(id: string, path: string, title: string, views: readonly View[], Page: ComponentType<PageProps> = Probe, extra: Partial<PageManifestEntry> = {}): PageManifestEntry {
  order += 10;
  return { id, path, title, views, nav: { group: 'overview', order, labelKey: `items.${id}`, icon: 'x' }, load: async () => ({ default: Page }), ...extra };
}

const ALL: readonly View[] = ['platform', 'agent', 'merchant', 'advertiser'];
const pages = [entry('home', '/', '首页', ALL), entry('networks', '/networks', '广告源库', ['platform']), entry('downline', '/downline', '下游伙伴', ['platform', 'agent'])];

describe('PageFrame', () => {
  it.each([
    [['monetization:downline:read'], '/', 'agent', '首页', '代理视角'],
    [['platform:monetization:read'], '/networks', 'platform', '广告源库', '平台视角'],
    [['monetization:revenue:read'], '/downline', 'merchant', '首页', '商户视角'],
    [['monetization:campaign:read'], '/', 'advertiser', '首页', '投放视角'],
  ])('scopes %j at %s give the %s view with the page %s', async (scopes, path, view, title, chip) => {
    render(<PageFrame scopes={scopes} apiBase="http://api.test/api/v1" activePath={path} pages={pages} className="min-h-full" />);
    const shell = screen.getByTestId('monetization-page-shell');
    expect(shell).toHaveClass('min-h-full');
    expect(within(shell).getByRole('heading', { level: 1 })).toHaveTextContent(title);
    expect(within(shell).getByText(chip)).toBeInTheDocument();
    expect(await screen.findByTestId('probe')).toHaveAttribute('data-props', `${view}|http://api.test/api/v1|function|${scopes.join(',')}`);
  });

  it('shows the advertiser banner and context', () => {
    render(<PageFrame scopes={['monetization:campaign:read']} apiBase="x" activePath="/" pages={pages} />);
    const banner = screen.getByTestId('alert-banner');
    expect(banner).toHaveTextContent('预充值余额');
    expect(banner).toHaveTextContent('素材待审核');
    expect(banner).toHaveTextContent('12 分钟前更新');
    expect(screen.getByTestId('context-bar')).toHaveTextContent('只看投放和预算首页USD按消耗统计数据已更新');
  });

  it('hands a given client through and shows the fallback text without any page', async () => {
    const api = { listNetworks: vi.fn() } as unknown as PageProps['api'];
    const Same = ({ api: given }: PageProps) => <p>{given === api ? 'same' : 'other'}</p>;
    const { unmount } = render(<PageFrame scopes={[]} apiBase="x" api={api} activePath="/" pages={[entry('home', '/', '首页', ALL, Same)]} />);
    expect(await screen.findByText('same')).toBeInTheDocument();
    unmount();
    render(<PageFrame scopes={[]} apiBase="x" activePath="/report" pages={[]} />);
    expect(screen.getByTestId('monetization-page-shell')).toHaveTextContent('本期结算');
    expect(screen.getAllByText('投放').length).toBeGreaterThan(0);
  });

  it("gives the page its manifest entry's focus strip", async () => {
    const focus = pageFocus([
      { title: '甲', status: '可用', tone: 'good', description: '甲的说明' },
      { title: '乙', status: '待确认' },
      { title: '丙', status: '已列出' },
    ]);
    const WithStrip = () => <PageFocusStrip />;
    const withFocus = entry('home', '/', '首页', ALL, WithStrip, { focus });
    const { unmount } = render(<PageFrame scopes={[]} apiBase="x" activePath="/" pages={[withFocus]} />);
    expect(await screen.findByText('本页重点')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '甲: 甲的说明' })).toHaveAttribute('data-control-help', '甲');
    expect(screen.getByText('待确认')).toBeInTheDocument();
    unmount();

    // A page without focus items shows no strip.
    render(<PageFrame scopes={[]} apiBase="x" activePath="/" pages={[entry('home', '/', '首页', ALL, () => <div data-testid="bare"><PageFocusStrip /></div>)]} />);
    expect(await screen.findByTestId('bare')).toBeEmptyDOMElement();
  });
});
