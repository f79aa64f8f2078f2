/** Release-train reading and the upgrade tier. */

export type UpdateTier = 'uptodate' | 'forced' | 'recommended' | 'optional';

export interface TrainComponent {
  component: string;
  componentType?: string;
  version: string;
  minVersion?: string | null;
  enforcement?: string | null;
}

export interface ReleaseTrain {
  train?: string;
  components?: TrainComponent[];
}

/**
 * The first three numbers of a version: everything before the first digit is
 * dropped, the text is cut at the first "+" or "-", unreadable parts count as 0.
 */
export function versionParts(version: string | null | undefined): [number, number, number] {
  let text = typeof version === 'string' && version !== '' ? version : '0.0.0';
  const firstDigit = text.search(/\d/);
  text = firstDigit < 0 ? '' : text.slice(firstDigit);
  const cut = text.search(/[+-]/);
  if (cut >= 0) text = text.slice(0, cut);
  const parts = text.split('.');
  const read = (index: number) => {
    const n = Number.parseInt(parts[index] ?? '', 10);
    return Number.isFinite(n) ? n : 0;
  };
  return [read(0), read(1), read(2)];
}

export function compareVersions(a: string | null | undefined, b: string | null | undefined): number {
  const x = versionParts(a);
  const y = versionParts(b);
  for (let i = 0; i < 3; i += 1) {
    if (x[i] !== y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

/** The train's component for the product (services are not installable). */
export function productComponent(train: ReleaseTrain | null | undefined, productId: string): TrainComponent | null {
  const list = Array.isArray(train?.components) ? train.components : [];
  return list.find((item) => item && item.component === productId && item.componentType !== 'service') ?? null;
}

export function updateTier(component: TrainComponent, currentVersion: string | null | undefined): UpdateTier {
  if (currentVersion) {
    if (compareVersions(currentVersion, component.version) >= 0) return 'uptodate';
    if ((component.minVersion && compareVersions(currentVersion, component.minVersion) < 0) || component.enforcement === 'forced') {
      return 'forced';
    }
    if (component.enforcement === 'recommended') return 'recommended';
    return 'optional';
  }
  return component.enforcement === 'forced' ? 'forced' : 'optional';
}

export function launcherUpgradeAddress(productId: string): string {
  return `lumora-launcher://product/${encodeURIComponent(productId)}?action=upgrade`;
}
