import { Button, Chip, Input, Select, SelectItem, Table, TableBody, TableCell, TableColumn, TableHeader, TableRow } from '@heroui/react';
import { useCallback, useState } from 'react';
import { canCreateInventory } from '../../../frame/format';
import { CodeText, DataPanel, EmptyCard, NamedRecord, PageFocusStrip, PageShell, StatusLines, UserText, useOperations } from '../../../frame/kit';
import { adFormatLabel } from '../networks/labels';
import type { PageProps } from '../../shared/pageProps';
import { inventoryStatusLabel, normalizeMediaApps, type MediaAppRecord } from '../mediaApps/mediaAppModel';
import {
  AD_SPACE_DEFAULTS,
  areaLabel,
  filterAdSpaces,
  NO_AD_SPACE_FILTER,
  normalizeAdSpaces,
  validateAdSpace,
  type AdSpaceFilter,
  type AdSpaceRecord,
} from './adSpaceModel';
import { adSpacesFocus } from './focus';

interface AdSpacesData {
  adSpaces: AdSpaceRecord[];
  firstApp: MediaAppRecord | undefined;
}

const FORMAT_OPTIONS = [
  ['feed', '信息流'],
  ['splash', '开屏'],
  ['banner', '横幅'],
  ['interstitial', '插屏'],
] as const;
const AREA_OPTIONS = [
  ['overseas', '国外'],
  ['domestic', '国内'],
  ['global', '全球'],
] as const;
const STATUS_OPTIONS = [
  ['approved', '已通过'],
  ['pending', '待审核'],
] as const;

/**
 * A select of fixed options whose empty choice means "any". Its label sits
 * above the trigger: the trigger is named by its value and then its label, so
 * with the label inside, its visible text would not read as its name.
 */
export function FilterSelect({ label, options, value, onChange }: { label: string; options: ReadonlyArray<readonly [string, string]>; value: string; onChange: (value: string) => void }) {
  return (
    <Select
      variant="bordered"
      labelPlacement="outside"
      size="sm"
      label={label}
      placeholder="全部"
      selectedKeys={value === '' ? [] : [value]}
      onSelectionChange={(keys) => onChange(keys === 'all' ? '' : String(Array.from(keys)[0] ?? ''))}
    >
      {options.map(([key, text]) => (
        <SelectItem key={key}>{text}</SelectItem>
      ))}
    </Select>
  );
}

export function AdSpaceTable({ adSpaces }: { adSpaces: readonly AdSpaceRecord[] }) {
  if (adSpaces.length === 0) return <EmptyCard label="暂无广告位" />;
  return (
    <Table aria-label="广告管理" removeWrapper classNames={{ th: 'text-default-700' }}>
      <TableHeader>
        <TableColumn>广告位</TableColumn>
        <TableColumn>所属应用</TableColumn>
        <TableColumn>样式</TableColumn>
        <TableColumn>地域</TableColumn>
        <TableColumn>状态</TableColumn>
      </TableHeader>
      <TableBody>
        {adSpaces.map((space) => (
          <TableRow key={space.id}>
            <TableCell>
              <div className="flex flex-col">
                <UserText value={space.name} className="text-foreground" />
                <CodeText value={space.id} className="text-default-500" />
              </div>
            </TableCell>
            <TableCell>
              <NamedRecord name={space.appName} id={space.appId} />
            </TableCell>
            <TableCell>
              <Chip size="sm" variant="flat">
                {adFormatLabel(space.adFormat)}
              </Chip>
            </TableCell>
            <TableCell>{areaLabel(space.area)}</TableCell>
            <TableCell>
              <div className="flex flex-wrap gap-1">
                <Chip size="sm" variant="flat" color={space.enabled ? 'success' : 'default'}>
                  {space.enabled ? '已启用' : '已停用'}
                </Chip>
                <Chip size="sm" variant="flat">
                  {inventoryStatusLabel(space.status)}
                </Chip>
              </div>
            </TableCell>
          </TableRow>
        ))}
      </TableBody>
    </Table>
  );
}

/** The ad space page ("/ad-spaces"): the platform's own ad spaces, created in the newest media app. */
export default function AdSpacesPage({ view, api, scopes }: Pick<PageProps, 'view' | 'api' | 'scopes'>) {
  const [name, setName] = useState('');
  const { run, status, error, setError, running } = useOperations();
  const [filter, setFilter] = useState<AdSpaceFilter>(NO_AD_SPACE_FILTER);
  const permitted = canCreateInventory(scopes);

  // One after the other: a failing first list stops before the second is asked for.
  const load = useCallback(async (): Promise<AdSpacesData> => {
    const adSpaces = normalizeAdSpaces(await api.listAdSpaces({ limit: 50 }));
    const apps = normalizeMediaApps(await api.listMediaApps({ limit: 50 }));
    return { adSpaces, firstApp: apps[0] };
  }, [api]);

  async function save(firstApp: MediaAppRecord | undefined, reload: () => void) {
    const checked = validateAdSpace(firstApp?.id, name, [...AD_SPACE_DEFAULTS.countries]);
    if (!checked.ok) {
      setError(checked.message || '广告位信息不完整');
      return;
    }
    const saved = await run(
      { progress: '正在保存广告位', request: () => api.createAdSpace(checked.body), success: '广告位已保存', fallback: '保存广告位失败' },
      reload,
    );
    if (saved) setName('');
  }

  const prelude = (
    <>
      <PageFocusStrip focus={adSpacesFocus} />
      <div className="flex flex-wrap items-center justify-between gap-3 rounded-medium bg-default-50 px-3 py-2">
        <div className="flex flex-col">
          <span className="text-small font-semibold text-foreground">广告位接入</span>
          <span className="text-tiny text-default-500">{permitted ? '新增广告位后进入收益排序和 SDK 事件统计。' : '当前账号仅可查看广告位。'}</span>
        </div>
        <Chip size="sm" variant={permitted ? 'solid' : 'flat'} color={permitted ? 'primary' : 'default'}>
          {permitted ? '新增广告位' : '只读'}
        </Chip>
      </div>
    </>
  );

  return (
    <PageShell title="广告管理" eyebrow={view}>
      <DataPanel<AdSpacesData>
        title="广告位管理"
        summary="管理广告样式、地域、国家定向和频次控制。"
        prelude={prelude}
        load={load}
        render={(data, reload) => (
          <div className="flex flex-col gap-4">
            {permitted ? (
              <div className="flex flex-col gap-2 rounded-medium bg-default-50 p-3">
                <div className="flex flex-wrap items-end gap-3">
                  <Input variant="bordered" size="sm" className="max-w-xs" label="新广告位名称" value={name} onValueChange={setName} />
                  <Button size="sm" color="primary" isLoading={running.size > 0} onPress={() => void save(data.firstApp, reload)}>
                    保存广告位
                  </Button>
                </div>
                <span className="text-tiny text-default-500">
                  默认应用 {data.firstApp ? <UserText value={data.firstApp.name} /> : <span>未加载</span>}，信息流，海外全部国家，日频控 20 次。
                </span>
              </div>
            ) : (
              <p className="text-small text-default-500">当前账号没有广告位创建权限，创建入口已隐藏。</p>
            )}
            <div className="grid grid-cols-1 gap-3 md:grid-cols-4">
              <Input variant="bordered" size="sm" label="广告位名称" labelPlacement="outside" placeholder="输入名称筛选" value={filter.name} onValueChange={(value) => setFilter((f) => ({ ...f, name: value }))} />
              <FilterSelect label="广告样式" options={FORMAT_OPTIONS} value={filter.adFormat} onChange={(value) => setFilter((f) => ({ ...f, adFormat: value }))} />
              <FilterSelect label="地域" options={AREA_OPTIONS} value={filter.area} onChange={(value) => setFilter((f) => ({ ...f, area: value }))} />
              <FilterSelect label="状态" options={STATUS_OPTIONS} value={filter.status} onChange={(value) => setFilter((f) => ({ ...f, status: value }))} />
            </div>
            <AdSpaceTable adSpaces={filterAdSpaces(data.adSpaces, filter)} />
            <StatusLines status={status} error={error} />
          </div>
        )}
      />
    </PageShell>
  );
}
