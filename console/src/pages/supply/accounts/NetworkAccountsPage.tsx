import { Divider } from '@heroui/react';
import { useCallback } from 'react';
import { DataPanel, PageFocusStrip, PageShell } from '../../../frame/kit';
import type { PageProps } from '../../shared/pageProps';
import { accountsFocus } from './focus';
import { normalizeAdUnits } from '../adUnits/adUnitModel';
import { normalizeNetworks, type NetworkRecord } from '../networks/networkModel';
import { normalizeAccounts, onboardingSteps, reportRowCount, revenueProbe, type AccountRecord, type OnboardingCounts } from './accountsModel';
import { AccountList, NetworkCards, OnboardingTrack } from './AccountParts';
import { LinkAccountBar } from './LinkAccountBar';

interface AccountsData {
  accounts: AccountRecord[];
  networks: NetworkRecord[];
  counts: OnboardingCounts;
}

/** The network accounts page ("/accounts"): onboarding, linking by stored credential, the linked accounts. */
export default function NetworkAccountsPage({ view, api }: Pick<PageProps, 'view' | 'api'>) {
  const load = useCallback(async (): Promise<AccountsData> => {
    const [accountList, networkList, adUnitList, revenue] = await Promise.all([
      api.listAccounts({ limit: 50 }),
      api.listNetworks(),
      api.listAdUnits({ limit: 50 }),
      api.queryReport(revenueProbe(view)),
    ]);
    const accounts = normalizeAccounts(accountList);
    const networks = normalizeNetworks(networkList);
    return {
      accounts,
      networks,
      counts: {
        networks: networks.length,
        accounts: accounts.length,
        adUnits: normalizeAdUnits(adUnitList).length,
        revenueRows: reportRowCount(revenue),
      },
    };
  }, [api, view]);

  return (
    <PageShell title="授权账户" eyebrow={view}>
      <DataPanel<AccountsData>
        title="授权账户"
        summary="关联广告源账号，确认是否能拉取广告位和收益。"
        prelude={<PageFocusStrip focus={accountsFocus} />}
        load={load}
        render={(data, reload) => (
          <div className="flex flex-col gap-4">
            <OnboardingTrack steps={onboardingSteps(data.counts)} />
            <LinkAccountBar networks={data.networks} api={api} reload={reload} />
            <Divider />
            <AccountList accounts={data.accounts} />
            <Divider />
            <NetworkCards networks={data.networks} />
          </div>
        )}
      />
    </PageShell>
  );
}
