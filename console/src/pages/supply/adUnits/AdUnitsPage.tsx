import { Chip, Divider } from '@heroui/react';
import { useCallback } from 'react';
import { enabledLabel, statusColor, statusLabel } from '../../../frame/format';
import { CodeText, DataPanel, EmptyCard, EnabledToggle, PageFocusStrip, PageShell, StatusLines, UserText, codeProps, useOperations } from '../../../frame/kit';
import { adFormatLabel, systemLabel } from '../networks/labels';
import type { PageProps } from '../../shared/pageProps';
import { normalizeAccounts, type AccountRecord } from '../accounts/accountsModel';
import { MAX_LISTED_AD_UNITS, normalizeAdUnits, type AdUnitRecord } from './adUnitModel';
import { CreateAdUnitBar } from './CreateAdUnitBar';
import { adUnitsFocus } from './focus';

interface AdUnitsData {
  adUnits: AdUnitRecord[];
  accounts: AccountRecord[];
}

/** The first ad units with their network, format, system, audit and enabled states; a switch per unit when `onToggle` is given. */
export function AdUnitList({ adUnits, onToggle }: { adUnits: readonly AdUnitRecord[]; onToggle?: (unit: AdUnitRecord) => void }) {
  if (adUnits.length === 0) return <EmptyCard label="暂无广告位" />;
  return (
    <ul aria-label="广告位列表" className="flex flex-col gap-2">
      {adUnits.slice(0, MAX_LISTED_AD_UNITS).map((unit) => (
        <li key={unit.id} className="flex items-center justify-between gap-3 rounded-medium border border-divider px-3 py-2">
          <div className="flex min-w-0 flex-col">
            <UserText value={unit.name} className="truncate font-medium text-foreground" withTitle />
            <span className="truncate text-tiny text-default-500">
              <CodeText value={unit.id} /> · <span {...codeProps}>{unit.network}</span> · {adFormatLabel(unit.adFormat)} · {systemLabel(unit.typeOs)}
              {unit.enterpriseName ? (
                <>
                  {' · '}
                  <UserText value={unit.enterpriseName} />
                </>
              ) : null}
            </span>
          </div>
          <div className="flex shrink-0 items-center gap-2">
            <Chip size="sm" variant="flat" color={statusColor(unit.auditStatus)}>
              {statusLabel(unit.auditStatus)}
            </Chip>
            {onToggle ? (
              <EnabledToggle isEnabled={unit.enabled} onChange={() => onToggle(unit)} label="是否启用此广告位" />
            ) : (
              <Chip size="sm" variant="flat" color={unit.enabled ? 'success' : 'default'}>
                {enabledLabel(unit.enabled)}
              </Chip>
            )}
          </div>
        </li>
      ))}
    </ul>
  );
}

/** The ad unit page ("/ad-units"): ad units at external networks, created on a linked account. */
export default function AdUnitsPage({ view, api }: Pick<PageProps, 'view' | 'api'>) {
  const { run, status, error } = useOperations();
  const load = useCallback(async (): Promise<AdUnitsData> => {
    const [adUnits, accounts] = await Promise.all([api.listAdUnits({ limit: 50 }), api.listAccounts({ limit: 50 })]);
    return { adUnits: normalizeAdUnits(adUnits), accounts: normalizeAccounts(accounts) };
  }, [api]);

  return (
    <PageShell title="广告位" eyebrow={view}>
      <DataPanel<AdUnitsData>
        title="广告位"
        summary="管理应用和站点里的广告位，确认是否可以启用。"
        prelude={<PageFocusStrip focus={adUnitsFocus} />}
        load={load}
        render={(data, reload) => (
          <div className="flex flex-col gap-4">
            <CreateAdUnitBar accounts={data.accounts} api={api} reload={reload} />
            <Divider />
            <StatusLines status={status} error={error} />
            <AdUnitList
              adUnits={data.adUnits}
              onToggle={(unit) =>
                void run(
                  {
                    progress: unit.enabled ? '正在停用广告位' : '正在启用广告位',
                    success: unit.enabled ? '已停用' : '已启用',
                    fallback: '广告位状态未能更改',
                    request: () => api.setAdUnitEnabled(unit.id, !unit.enabled),
                  },
                  reload,
                )
              }
            />
          </div>
        )}
      />
    </PageShell>
  );
}
