import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import type { ChangeMarker } from '../../../api/monetizationApi';
// The kit's modules one by one, so the page takes only what it draws.
import { DataPanel } from '../../../frame/kit/DataPanel';
import { PageShell } from '../../../frame/kit/PageShell';
import { usePageFactsReporter } from '../../../frame/loadStatus';
import type { PageProps } from '../../shared/pageProps';
import { Cockpit } from './cockpit';
import type { CockpitRange } from './cockpit/CommandBar';
import { presetRange } from '../reports/reportModel';
import { buildCockpitModel, previewCockpitModel, type CockpitModel } from './cockpitModel';
import { loadHomeData } from './homeData';

/** The home page ("/"): the operations cockpit of the signed-in user's view. */
export default function HomePage({ view, api }: Pick<PageProps, 'view' | 'api'> & Partial<PageProps>) {
  const describe = usePageFactsReporter();
  const navigate = useNavigate();
  // The audit trail is the platform staff's; it opens at the entry behind the marker.
  const onOpenMarker = useMemo(
    () => (view === 'platform' ? (marker: ChangeMarker) => navigate(`/audit-trail?id=${encodeURIComponent(marker.id)}`) : undefined),
    [view, navigate],
  );
  // None chosen: the last 30 days.
  const [range, setRange] = useState<CockpitRange | null>(null);
  const reloadRef = useRef<(() => void) | null>(null);
  const load = useCallback(async (): Promise<CockpitModel> => {
    const model = buildCockpitModel(await loadHomeData(api, view, range ? presetRange(range) : undefined));
    // The frame's context bar names the currency only when the data names one.
    if (model.dataCurrency) describe({ currency: model.dataCurrency });
    return model;
  }, [api, view, describe, range]);
  // A new range loads the cockpit again (the first load is the panel's own).
  const firstRange = useRef(range);
  useEffect(() => {
    if (firstRange.current === range) return;
    firstRange.current = range;
    reloadRef.current?.();
  }, [range]);
  const preview = useMemo(() => previewCockpitModel(view), [view]);
  return (
    <PageShell title="首页" eyebrow={view}>
      <DataPanel
        frame={false}
        title="运营总览"
        summary="查看收益、投放、结算和待处理事项。"
        loadingPreview={<Cockpit model={preview} range={range} />}
        load={load}
        render={(model, reload) => {
          reloadRef.current = reload;
          return <Cockpit model={model} onRefresh={reload} range={range} onRange={setRange} onOpenMarker={onOpenMarker} />;
        }}
      />
    </PageShell>
  );
}
