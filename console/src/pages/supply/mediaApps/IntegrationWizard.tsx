import { Button, Chip, Input } from '@heroui/react';
import { useState } from 'react';
import { API_ORIGIN } from '../../../api/config';
import { CopyableCode } from '../../../frame/kit';
import { sanitizeTheme } from './theme';
import { generateSnippet, INTEGRATION_MODES, type IntegrationMode } from './snippet';
import type { MediaAppRecord } from './mediaAppModel';

export interface IntegrationWizardProps {
  apiBase?: string;
  app?: MediaAppRecord;
  onInstall: () => void;
}

/** The three ways to integrate, with the snippet of the chosen one and a copy button. */
export function IntegrationWizard({ apiBase, app, onInstall }: IntegrationWizardProps) {
  const [mode, setMode] = useState<IntegrationMode>('ad-embed');
  const [placementId, setPlacementId] = useState('');
  const [bg, setBg] = useState('');
  const [radius, setRadius] = useState('');
  const theme = sanitizeTheme({ bg, radius });
  const snippet = generateSnippet(mode, { apiBase: apiBase ?? API_ORIGIN, placementId, appKey: app?.appKey, theme });
  const selected = INTEGRATION_MODES.find((item) => item.key === mode) ?? INTEGRATION_MODES[0];

  return (
    <div className="grid grid-cols-1 gap-4 lg:grid-cols-[minmax(0,1fr)_minmax(0,2fr)]">
      <div className="flex flex-col gap-2" role="group" aria-label="接入方式">
        {INTEGRATION_MODES.map((item) => {
          const active = item.key === mode;
          return (
            <button
              key={item.key}
              type="button"
              aria-pressed={active}
              data-integration-mode={item.key}
              onClick={() => setMode(item.key)}
              className={`flex flex-col items-start rounded-medium border px-3 py-2 text-left outline-none focus-visible:ring-2 focus-visible:ring-primary ${
                active ? 'border-primary bg-primary-50' : 'border-divider'
              }`}
            >
              <span className="text-small font-medium text-foreground">{item.label}</span>
              <span className="text-tiny text-default-500">{item.fit}</span>
            </button>
          );
        })}
      </div>
      <div className="flex min-w-0 flex-col gap-3">
        <p className="text-small text-default-500">{selected.note}</p>
        {mode === 'ad-embed' ? (
          <>
            <Input variant="bordered" size="sm" label="广告位 ID" placeholder="留空则占位符" value={placementId} onValueChange={setPlacementId} />
            <div className="grid grid-cols-2 gap-3">
              <Input variant="bordered" size="sm" label="容器底色" placeholder="#0b1220" translate="no" value={bg} onValueChange={setBg} />
              <Input variant="bordered" size="sm" label="圆角" placeholder="12px" translate="no" value={radius} onValueChange={setRadius} />
            </div>
            <figure className="flex flex-col gap-1">
              <figcaption className="text-tiny text-default-500">容器预览（创意本体仍在独立框架中隔离）</figcaption>
              <div
                data-testid="slot-preview"
                className="flex h-16 items-center justify-center border border-divider text-small text-default-500"
                style={{ background: theme.bg ?? '#f1f5f9', borderRadius: theme.radius ?? '4px' }}
              >
                广告创意区
              </div>
            </figure>
          </>
        ) : null}
        {mode === 'platform-app' ? (
          <div>
            <Button size="sm" color="primary" onPress={onInstall}>
              去安装平台应用
            </Button>
          </div>
        ) : (
          <div data-testid="integration-snippet">
            <CopyableCode value={snippet} label="接入代码" />
          </div>
        )}
        {mode === 'headless' && !app?.appKey ? (
          <Chip color="warning" variant="flat" size="sm">
            无界面 SDK 需要该媒体应用的接入密钥；请先在下方创建或选择应用
          </Chip>
        ) : null}
      </div>
    </div>
  );
}
