import { Button, Card, CardBody, Spinner } from '@heroui/react';
import { RefreshCw, WifiOff } from 'lucide-react';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { isBackendUnreachable } from '../../api/http';
import { offlineLabel, useConnectivity, useConnectivityMonitor, useOnRecovered } from '../connectivity';
import { useLoadStatusReporter } from '../loadStatus';
import { EmptyCard } from './EmptyCard';

export const LOAD_FAILED_TEXT = 'Failed to load monetization data';
export const EMPTY_TEXT = '暂无数据';
export const OFFLINE_NO_DATA_TEXT = '离线：暂时无法连接到服务，连接恢复后自动加载。';

export interface DataPanelProps<T> {
  title: string;
  summary?: ReactNode;
  prelude?: ReactNode;
  loadingPreview?: ReactNode;
  frame?: boolean;
  load: () => Promise<T>;
  render: (data: T, reload: () => void) => ReactNode;
}

interface PanelState<T> {
  data: T | undefined;
  error: string | null;
  loading: boolean;
  /** When the data shown was loaded (epoch milliseconds). */
  loadedAt: number | null;
  /** The last load got no answer from the backend; what is shown (if anything) is older. */
  unreachable: boolean;
}

function failureText(error: unknown): string {
  return error instanceof Error && error.message ? error.message : LOAD_FAILED_TEXT;
}

/**
 * The one place a page loads its data. The newest `load` is read through a
 * reference, so handing in a new function does not start a load by itself;
 * a load that an even newer one overtook is dropped when it settles. Each
 * settled load that was not overtaken is reported to the frame.
 *
 * When a load gets no answer from the backend the panel keeps what it
 * showed, marks it with the time it loaded, and loads again by itself once
 * the backend answers.
 *
 * The query client that ConsoleRoot provides stays unused here: a panel's
 * load is a page closure with no cache key, and every mount and every change
 * must load afresh, so a cache would only add a way to show stale data.
 */
export function DataPanel<T>({ title, summary, prelude, loadingPreview, frame = true, load, render }: DataPanelProps<T>) {
  const loadRef = useRef(load);
  loadRef.current = load;
  const [state, setState] = useState<PanelState<T>>({ data: undefined, error: null, loading: true, loadedAt: null, unreachable: false });
  const monitor = useConnectivityMonitor();
  const monitorRef = useRef(monitor);
  monitorRef.current = monitor;
  const offline = useConnectivity().status === 'offline';
  const generation = useRef(0);
  const status = useLoadStatusReporter();
  const statusRef = useRef(status);
  statusRef.current = status;

  const reload = useCallback(() => {
    const mine = ++generation.current;
    setState((previous) => ({ ...previous, loading: true, error: null }));
    let pending: Promise<T>;
    try {
      pending = Promise.resolve(loadRef.current());
    } catch (error) {
      pending = Promise.reject(error);
    }
    pending.then(
      (data) => {
        if (mine !== generation.current) return;
        const at = Date.now();
        setState({ data, error: null, loading: false, loadedAt: at, unreachable: false });
        statusRef.current.loaded(at);
      },
      (error: unknown) => {
        if (mine !== generation.current) return;
        if (isBackendUnreachable(error) || monitorRef.current.getState().status === 'offline') {
          // Not an error of this page: keep the last data and its load time.
          setState((previous) => ({ ...previous, error: null, loading: false, unreachable: true }));
          return;
        }
        setState((previous) => ({ ...previous, error: failureText(error), loading: false, unreachable: false }));
        statusRef.current.failed();
      },
    );
  }, []);

  useEffect(() => {
    reload();
    // A load still running when the panel goes away must not touch it.
    return () => {
      generation.current += 1;
    };
  }, [reload]);

  useOnRecovered(reload);

  let content: ReactNode;
  if (state.loading) {
    content = loadingPreview ?? (
      <div className="flex min-h-28 items-center justify-center">
        <Spinner size="sm" role="status" aria-label="加载中" />
      </div>
    );
  } else if (state.error !== null) {
    content = (
      <div role="alert" className="rounded-medium border border-danger-200 bg-danger-50 px-3 py-2 text-small text-danger">
        {state.error}
      </div>
    );
  } else if (state.data === undefined && state.unreachable) {
    content = (
      <div role="status" className="rounded-medium border border-warning-200 bg-warning-50 px-3 py-2 text-small text-warning-700">
        {OFFLINE_NO_DATA_TEXT}
      </div>
    );
  } else if (state.data === undefined || state.data === null) {
    content = <EmptyCard label={EMPTY_TEXT} />;
  } else {
    content = render(state.data, reload);
  }

  const body = (
    <>
      <div className="flex items-start justify-between gap-3">
        <div className="min-w-0">
          <h3 className="text-small font-semibold text-foreground">{title}</h3>
          {summary ? <p className="text-tiny text-default-500">{summary}</p> : null}
          {(offline || state.unreachable) && state.loadedAt !== null && !state.loading ? (
            <p data-testid="stale-data-mark" className="mt-1 inline-flex items-center gap-1 text-tiny font-medium text-warning-700">
              <WifiOff size={12} aria-hidden />
              {offlineLabel(state.loadedAt)}
            </p>
          ) : null}
        </div>
        <Button
          isIconOnly
          size="sm"
          variant="light"
          radius="full"
          aria-label={`刷新${title}`}
          onPress={reload}
        >
          <RefreshCw size={16} aria-hidden />
        </Button>
      </div>
      {prelude}
      {/* Loading preview and rendered content share this one slot, so a page that
          uses the same widget for both keeps it (and its state) across reloads. */}
      <div data-panel-content="">{content}</div>
    </>
  );

  if (!frame) {
    return (
      <div data-page-visual="data-panel" className="flex flex-col gap-3">
        {body}
      </div>
    );
  }
  return (
    <Card data-page-visual="data-panel" shadow="none" className="border border-divider">
      <CardBody className="flex flex-col gap-3 p-5">{body}</CardBody>
    </Card>
  );
}
