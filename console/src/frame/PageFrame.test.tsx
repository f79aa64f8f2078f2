import { render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { PageFrame, type PageProps } from './PageFrame';

function Probe({ view, apiBase, api, scopes }: PageProps) {
  return (
    // In attributes: the frame's auto-translation rewrites English words in texts.
    <p data-testid="probe" data-props={`${view}|${apiBase}|${typeof api.listNetworks}|${scopes.join(',')}`} />
  );
}
const pages = { home: Probe, networks: Probe, downline: Probe };

describe('PageFrame', () => {
  it.each([
    [['monetization:downline:read'], '/', 'agent', '首页', '代理视角'],
    [['platform:monetization:read'], '/networks', 'platform', '广告源库', '平台视角'],
    [['monetization:revenue:read'], '/downline', 'merchant', '首页', '商户视角'],
    [['monetization:campaign:read'], '/', 'advertiser', '首页', '投放视角'],
  ])('scopes %j at %s give the %s view with the page %s', (scopes, path, view, title, chip) => {
    render(<PageFrame scopes={scopes} apiBase="http://api.test/api/v1" activePath={path} pages={pages} className="min-h-full" />);
    const shell = screen.getByTestId('monetization-page-shell');
    expect(shell).toHaveClass('min-h-full');
    expect(within(shell).getByRole('heading', { level: 1 })).toHaveTextContent(title);
    expect(within(shell).getByText(chip)).toBeInTheDocument();
    expect(screen.getByTestId('probe')).toHaveAttribute('data-props', `${view}|http://api.test/api/v1|function|${scopes.join(',')}`);
  });

  it('shows the advertiser banner and context', () => {
    render(<PageFrame scopes={['monetization:campaign:read']} apiBase="x" activePath="/" pages={pages} />);
    const banner = screen.getByTestId('alert-banner');
    expect(banner).toHaveTextContent('预充值余额');
    expect(banner).toHaveTextContent('素材待审核');
    expect(banner).toHaveTextContent('12 分钟前更新');
    expect(screen.getByTestId('context-bar')).toHaveTextContent('只看投放和预算首页USD按消耗统计数据已更新');
  });

  it('hands a given client through and shows the fallback text without a page component', () => {
    const api = { listNetworks: vi.fn() } as unknown as PageProps['api'];
    const { unmount } = render(<PageFrame scopes={[]} apiBase="x" api={api} activePath="/" pages={{ home: ({ api: given }) => <p>{given === api ? 'same' : 'other'}</p> }} />);
    expect(screen.getByText('same')).toBeInTheDocument();
    unmount();
    render(<PageFrame scopes={[]} apiBase="x" activePath="/report" pages={{}} />);
    expect(screen.getByTestId('monetization-page-shell')).toHaveTextContent('本期结算');
    expect(screen.getAllByText('投放').length).toBeGreaterThan(0);
  });
});
