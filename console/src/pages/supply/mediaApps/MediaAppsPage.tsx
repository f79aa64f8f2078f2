import { Button, Chip, Input } from '@heroui/react';
import { useCallback, useState } from 'react';
import { canCreateInventory } from '../../../frame/format';
import { codeProps, DataPanel, openExternalUrl, operationFailureText, PageFocusStrip, PageShell, StatusLines, useOperations } from '../../../frame/kit';
import type { PageProps } from '../../shared/pageProps';
import { FilterSelect } from '../adSpaces/AdSpacesPage';
import { mediaAppsFocus } from './focus';
import { IntegrationWizard } from './IntegrationWizard';
import { MediaAppTable } from './MediaAppTable';
import {
  filterMediaApps,
  INSTALL_LINK_FAILED,
  installAddress,
  NO_MEDIA_APP_FILTER,
  normalizeMediaApps,
  SAMPLE_STORE_DOMAIN,
  validateMediaApp,
  type MediaAppFilter,
  type MediaAppRecord,
  type StorePlatform,
} from './mediaAppModel';
import { AppOriginCard } from './OriginWhitelist';

const PLATFORM_OPTIONS = [
  ['android', 'Android'],
  ['ios', 'iOS'],
  ['web', '网页'],
  ['h5', 'H5'],
] as const;
const STATUS_OPTIONS = [
  ['approved', '已通过'],
  ['pending', '待审核'],
  ['disabled', '已停用'],
] as const;
const ORIGIN_CARDS = 4;

/** The media apps page ("/media-apps"): apps with their keys, the integration wizard, store apps and origin allow-lists. */
export default function MediaAppsPage({ view, api, scopes }: Pick<PageProps, 'view' | 'api' | 'scopes'>) {
  const [appName, setAppName] = useState('');
  const [packageName, setPackageName] = useState('');
  const { run, status, error, setError, running } = useOperations();
  const [storeDomain, setStoreDomain] = useState('');
  const [filter, setFilter] = useState<MediaAppFilter>(NO_MEDIA_APP_FILTER);
  const permitted = canCreateInventory(scopes);

  const load = useCallback(async () => normalizeMediaApps(await api.listMediaApps({ limit: 50 })), [api]);

  async function createApp(reload: () => void) {
    const checked = validateMediaApp(appName, packageName);
    if (!checked.ok) {
      setError(checked.message || '应用信息不完整');
      return;
    }
    const saved = await run(
      { progress: '正在保存应用', request: () => api.createMediaApp(checked.body), success: '应用已保存', fallback: '保存应用失败' },
      reload,
    );
    if (saved) {
      setAppName('');
      setPackageName('');
    }
  }

  async function saveOrigins(id: string, origins: string[], reload: () => void) {
    await run(
      {
        progress: '正在保存白名单',
        key: `origins:${id}`,
        request: () => api.updateMediaApp(id, { allowedOrigins: origins }),
        success: '白名单已保存',
        fallback: '保存失败',
      },
      reload,
    );
  }

  async function openInstallUrl(platform: StorePlatform, domain: string) {
    try {
      const address = installAddress(await api.getPlatformInstallUrl(platform, domain.trim()));
      if (address === null) {
        setError(INSTALL_LINK_FAILED);
        return;
      }
      setError(null);
      await openExternalUrl(address);
    } catch (failure) {
      // the status line is left as it is
      setError(operationFailureText(failure, INSTALL_LINK_FAILED));
    }
  }

  const prelude = (
    <>
      <PageFocusStrip focus={mediaAppsFocus} />
      <div className="flex flex-wrap items-center justify-between gap-3 rounded-medium bg-default-50 px-3 py-2">
        <div className="flex flex-col">
          <span className="text-small font-semibold text-foreground">应用接入</span>
          <span className="text-tiny text-default-500">{permitted ? '新增应用后再配置广告位与 SDK 事件。' : '当前账号仅可查看媒体应用。'}</span>
        </div>
        <Chip size="sm" variant={permitted ? 'solid' : 'flat'} color={permitted ? 'primary' : 'default'}>
          {permitted ? '新增应用' : '只读'}
        </Chip>
      </div>
    </>
  );

  const domainBlank = storeDomain.trim() === '';

  return (
    <PageShell title="应用管理" eyebrow={view}>
      <DataPanel<MediaAppRecord[]>
        title="媒体应用"
        summary="管理移动端、网页与小程序媒体资产，跟踪接入版本与广告位状态。"
        prelude={prelude}
        load={load}
        render={(apps, reload) => (
          <div className="flex flex-col gap-4">
            {permitted ? (
              <div className="flex flex-wrap items-end gap-3 rounded-medium bg-default-50 p-3">
                <Input variant="bordered" size="sm" className="max-w-xs" label="新应用名称" value={appName} onValueChange={setAppName} />
                <Input variant="bordered" size="sm" className="max-w-xs" label="Android 包名" placeholder="com.company.app" translate="no" value={packageName} onValueChange={setPackageName} />
                <Button size="sm" color="primary" isLoading={running.has('正在保存应用')} onPress={() => void createApp(reload)}>
                  保存应用
                </Button>
              </div>
            ) : (
              <p className="text-small text-default-500">当前账号没有应用创建权限，创建入口已隐藏。</p>
            )}
            <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
              <Input variant="bordered" size="sm" label="应用名称" labelPlacement="outside" placeholder="输入名称筛选" value={filter.name} onValueChange={(value) => setFilter((f) => ({ ...f, name: value }))} />
              <FilterSelect label="类型" options={PLATFORM_OPTIONS} value={filter.platform} onChange={(value) => setFilter((f) => ({ ...f, platform: value }))} />
              <FilterSelect label="状态" options={STATUS_OPTIONS} value={filter.status} onChange={(value) => setFilter((f) => ({ ...f, status: value }))} />
            </div>
            <MediaAppTable apps={filterMediaApps(apps, filter)} />
            <section aria-label="进驻应用市场" className="flex flex-col gap-2 rounded-medium border border-divider p-3">
              <h4 className="text-small font-semibold text-foreground">进驻应用市场</h4>
              <p className="text-tiny text-default-500">在 Shopify 或 Shoplazza 一键安装广告应用；安装后可在主题编辑器中拖入广告位块。</p>
              <div className="flex flex-wrap items-end gap-2">
                <Input
                  variant="bordered"
                  size="sm"
                  className="max-w-[220px]"
                  label="店铺域名"
                  placeholder={SAMPLE_STORE_DOMAIN}
                  translate="no"
                  value={storeDomain}
                  onValueChange={setStoreDomain}
                />
                <Button size="sm" color="primary" isDisabled={domainBlank} onPress={() => void openInstallUrl('shopify', storeDomain)}>
                  <span {...codeProps}>Shopify</span> 安装
                </Button>
                <Button size="sm" variant="bordered" isDisabled={domainBlank} onPress={() => void openInstallUrl('shoplazza', storeDomain)}>
                  <span {...codeProps}>Shoplazza</span> 安装
                </Button>
              </div>
            </section>
            <section aria-label="接入向导" className="flex flex-col gap-3 rounded-medium border border-divider p-3">
              <h4 className="text-small font-semibold text-foreground">接入向导</h4>
              <IntegrationWizard app={apps[0]} onInstall={() => setStoreDomain((domain) => (domain.trim() === '' ? SAMPLE_STORE_DOMAIN : domain))} />
            </section>
            {apps.length > 0 ? (
              <section aria-label="来源白名单（无界面 SDK）" className="flex flex-col gap-3">
                <h4 className="text-small font-semibold text-foreground">来源白名单（无界面 SDK）</h4>
                <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
                  {apps.slice(0, ORIGIN_CARDS).map((app) => (
                    <AppOriginCard key={app.id} app={app} onSave={(id, origins) => saveOrigins(id, origins, reload)} />
                  ))}
                </div>
              </section>
            ) : null}
            <StatusLines status={status} error={error} />
          </div>
        )}
      />
    </PageShell>
  );
}
