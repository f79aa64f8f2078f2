import { useCallback } from 'react';
import { DataPanel, MetricStrip, PageFocusStrip, PageShell } from '../../../frame/kit';
import type { PageProps } from '../../shared/pageProps';
import { networksFocus } from './focus';
import { NetworkCapabilityTable } from './NetworkCapabilityTable';
import { normalizeNetworks, registryMetrics, type NetworkRecord } from './networkModel';

/** The ad source registry ("/networks"): every network the platform can connect and what it needs. */
export default function NetworkRegistryPage({ view, api }: Pick<PageProps, 'view' | 'api'>) {
  const load = useCallback(async () => normalizeNetworks(await api.listNetworks()), [api]);
  return (
    <PageShell title="广告源库" eyebrow={view}>
      <DataPanel<NetworkRecord[]>
        title="广告源库"
        summary="查看可接入的广告源、支持能力和接入要求。"
        prelude={<PageFocusStrip focus={networksFocus} />}
        load={load}
        render={(networks) => (
          <div className="flex flex-col gap-4">
            <MetricStrip items={registryMetrics(networks)} />
            <NetworkCapabilityTable networks={networks} />
          </div>
        )}
      />
    </PageShell>
  );
}
