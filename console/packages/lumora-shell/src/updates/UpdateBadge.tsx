import { Download, RefreshCw } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { launcherUpgradeAddress, productComponent, updateTier, type ReleaseTrain, type UpdateTier } from './version';

export const UPDATE_CHECK_MS = 360 * 60_000;
const BUSY_MS = 900;

export interface UpdateConfig {
  productId: string;
  /** Origin + "/api/v1". */
  apiBase: string;
  getAccessToken: () => string | null | undefined | Promise<string | null | undefined>;
  channel?: string;
  getCurrentVersion?: () => string | null | undefined | Promise<string | null | undefined>;
  onUpgrade?: (info: { productId: string; tier: UpdateTier; version: string }) => void;
  fetch?: (input: string, init?: RequestInit) => Promise<Response>;
}

/** The version the desktop host reports, when it reports one. */
export function hostAppVersion(): string | null {
  const host = (window as unknown as { __LUMORA_HOST__?: { appVersion?: unknown } }).__LUMORA_HOST__;
  return typeof host?.appVersion === 'string' && host.appVersion !== '' ? host.appVersion : null;
}

export type UpdateState = { tier: Exclude<UpdateTier, 'uptodate'>; version: string } | null;

/** One release check: what to show, or null (hide) when up to date or on failure. */
export async function checkForUpdate(config: UpdateConfig, previous: UpdateState): Promise<UpdateState> {
  const token = await config.getAccessToken();
  if (!token) return previous;
  const doFetch = config.fetch ?? ((input: string, init?: RequestInit) => globalThis.fetch(input, init));
  const channel = config.channel ?? 'stable';
  const url = `${config.apiBase.replace(/\/+$/, '')}/platform/release-train/current?channel=${encodeURIComponent(channel)}`;
  const [train, current] = await Promise.all([
    doFetch(url, { headers: { Authorization: `Bearer ${token}` } }).then(async (response) => {
      if (!response.ok) throw new Error(`release check ${response.status}`);
      return (await response.json()) as ReleaseTrain;
    }),
    Promise.resolve(config.getCurrentVersion ? config.getCurrentVersion() : hostAppVersion()),
  ]);
  const component = productComponent(train, config.productId);
  if (!component) return previous;
  const tier = updateTier(component, current);
  return tier === 'uptodate' ? null : { tier, version: component.version };
}

/** A pill in the top bar when a newer release is out; hands the upgrade to the launcher. */
export function UpdateBadge({ config, accent = '#4f46e5', mutedColor }: { config: UpdateConfig; accent?: string; mutedColor?: string }) {
  const [state, setState] = useState<UpdateState>(null);
  const [busy, setBusy] = useState(false);
  const configRef = useRef(config);
  configRef.current = config;
  const stateRef = useRef<UpdateState>(null);

  useEffect(() => {
    let current = true;
    const run = () => {
      checkForUpdate(configRef.current, stateRef.current).then(
        (next) => {
          if (!current) return;
          stateRef.current = next;
          setState(next);
        },
        () => {
          if (!current) return;
          stateRef.current = null;
          setState(null);
        },
      );
    };
    run();
    const timer = setInterval(run, UPDATE_CHECK_MS);
    return () => {
      current = false;
      clearInterval(timer);
    };
  }, []);

  if (!state) return null;
  const forced = state.tier === 'forced';
  const { productId, onUpgrade } = config;
  return (
    <button
      type="button"
      data-update-tier={state.tier}
      title={`升级到 ${state.version}`}
      disabled={busy}
      onClick={() => {
        setBusy(true);
        if (onUpgrade) onUpgrade({ productId, tier: state.tier, version: state.version });
        else window.location.href = launcherUpgradeAddress(productId);
        setTimeout(() => setBusy(false), BUSY_MS);
      }}
      className="flex items-center gap-1.5 rounded-full border px-3 text-small font-medium"
      style={
        forced
          ? { height: 32, color: '#B42318', background: '#FEF3F2', borderColor: '#FDA29B' }
          : { height: 32, color: accent, background: `${accent}14`, borderColor: `${accent}55` }
      }
    >
      {busy ? <RefreshCw size={14} aria-hidden className="animate-spin" /> : <Download size={14} aria-hidden />}
      <span>{forced ? '升级必需' : '可升级'}</span>
      <span className="font-mono text-[11px]" style={{ color: forced ? undefined : mutedColor }}>
        {state.version}
      </span>
      {/* Named by its content: the visible words first, then what the press does. */}
      <span className="sr-only">
        （升级{' '}
        <span translate="no" data-code="">
          {productId}
        </span>{' '}
        到 {state.version}）
      </span>
    </button>
  );
}
