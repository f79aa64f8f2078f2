/**
 * The one way a page runs a change: show a progress text, send the request,
 * then show the success text and reload the panel; on failure show the
 * error's message (or the action's fixed fallback) and no status. An
 * operation that is still running cannot be started again, so a double
 * click never sends the request twice. While the backend cannot be reached
 * nothing is sent: the error line says why instead.
 */
import { useCallback, useRef, useState } from 'react';
import { connectivity, OFFLINE_WRITE_TEXT, useConnectivityMonitor, type ConnectivityMonitor } from '../connectivity';

export const DEFAULT_SUCCESS_TEXT = '已保存';
export const DEFAULT_FAILURE_TEXT = 'Operation failed';

export interface Operation {
  /** Shown while the request runs, e.g. "正在保存". */
  progress: string;
  request: () => Promise<unknown>;
  /** Shown after success; "已保存" unless given. */
  success?: string;
  /** Shown when the failure carries no message of its own. */
  fallback?: string;
  /** What counts as "the same operation" for the double-start guard; the progress text unless given. */
  key?: string;
}

/** Where the runner writes: the page's status and error lines, and the panel's reload. */
export interface OperationOutput {
  setStatus: (status: string | null) => void;
  setError: (error: string | null) => void;
  reload: () => void;
}

/** The failure's own message when it is an error object with one, else the fallback. */
export function operationFailureText(failure: unknown, fallback: string): string {
  return failure instanceof Error && failure.message !== '' ? failure.message : fallback;
}

/** Why a change cannot be sent through this monitor now, or null. */
export function writeBlockOf(monitor: ConnectivityMonitor): string | null {
  return monitor.getState().status === 'offline' ? OFFLINE_WRITE_TEXT : null;
}

export class OperationRunner {
  private readonly running = new Set<string>();

  constructor(
    private readonly onRunningChange: (running: ReadonlySet<string>) => void = () => {},
    /** Why changes cannot be sent now (null when they can); the console's connectivity unless given. */
    private readonly writeBlock: () => string | null = () => writeBlockOf(connectivity),
  ) {}

  isRunning(key?: string): boolean {
    return key === undefined ? this.running.size > 0 : this.running.has(key);
  }

  /**
   * Runs one operation; resolves true after success, false after a failure
   * or when the same operation was still running (then nothing is sent).
   */
  async run(operation: Operation, output: OperationOutput): Promise<boolean> {
    const key = operation.key ?? operation.progress;
    if (this.running.has(key)) return false;
    const blocked = this.writeBlock();
    if (blocked !== null) {
      output.setStatus(null);
      output.setError(blocked);
      return false;
    }
    this.running.add(key);
    this.onRunningChange(new Set(this.running));
    output.setStatus(operation.progress);
    output.setError(null);
    try {
      await operation.request();
    } catch (failure) {
      output.setError(operationFailureText(failure, operation.fallback ?? DEFAULT_FAILURE_TEXT));
      output.setStatus(null);
      return false;
    } finally {
      this.running.delete(key);
      this.onRunningChange(new Set(this.running));
    }
    output.setStatus(operation.success ?? DEFAULT_SUCCESS_TEXT);
    output.reload();
    return true;
  }
}

/** A runner that lives as long as the component, with the keys now running as state (for busy buttons). */
export function useOperationRunner(): { runner: OperationRunner; running: ReadonlySet<string> } {
  const [running, setRunning] = useState<ReadonlySet<string>>(() => new Set());
  const monitor = useConnectivityMonitor();
  const monitorRef = useRef(monitor);
  monitorRef.current = monitor;
  const [runner] = useState(() => new OperationRunner(setRunning, () => writeBlockOf(monitorRef.current)));
  return { runner, running };
}

/**
 * A runner with its own status and error lines, for a page that keeps them
 * nowhere else: `run(operation, reload)` and the `status` / `error` to show
 * in `StatusLines`.
 */
export function useOperations() {
  const { runner, running } = useOperationRunner();
  const [status, setStatus] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const run = useCallback(
    (operation: Operation, reload: () => void) => runner.run(operation, { setStatus, setError, reload }),
    [runner],
  );
  return { run, status, error, running, setStatus, setError };
}
