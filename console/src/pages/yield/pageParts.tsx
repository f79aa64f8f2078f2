/**
 * Small pieces the yield pages share: the action bar, the status and
 * error lines, an id shown as a link, and the runner that every write goes
 * through (progress text, request, success text and reload; or the failure's
 * message, else the action's fallback).
 */
import { Button } from '@heroui/react';
import type { ReactNode } from 'react';
import { failureMessage } from '../shared/records';

export interface Lines {
  status: string | null;
  error: string | null;
}

export const NO_LINES: Lines = { status: null, error: null };

export function StatusLines({ status, error }: Lines) {
  return (
    <>
      {status ? (
        <p role="status" className="text-tiny text-default-500">
          {status}
        </p>
      ) : null}
      {error ? (
        <div role="alert" className="rounded-medium border border-danger-200 bg-danger-50 px-3 py-2 text-small text-danger">
          {error}
        </div>
      ) : null}
    </>
  );
}

export function ActionBar({ caption, children }: { caption: string; children: ReactNode }) {
  return (
    <div role="group" aria-label={caption} className="flex flex-wrap items-center gap-2 rounded-medium border border-divider px-3 py-2">
      <span className="mr-auto text-small font-medium text-default-600">{caption}</span>
      {children}
    </div>
  );
}

/** A record id that puts itself into a form field when pressed. */
export function IdLink({ id, label, onPress }: { id: string; label: string; onPress: () => void }) {
  return (
    <Button size="sm" variant="light" color="primary" className="h-6 min-w-0 px-1 font-mono" aria-label={`${label} ${id}`} onPress={onPress}>
      <span translate="no">{id}</span>
    </Button>
  );
}

export interface RunHooks {
  setLines: (lines: Lines) => void;
  reload: () => void;
}

export interface Action {
  progress: string;
  request: () => Promise<unknown>;
  /** Shown when the failure carries no message of its own. */
  fallback: string;
  /** The success line; "已保存" unless given. */
  success?: string;
  /** Takes the answer before the reload, so that the reload sees what it changes. */
  onSuccess?: (response: unknown) => void;
}

/** Runs one write: progress, request, then success line and reload, or the failure's message. */
export async function runAction(action: Action, hooks: RunHooks): Promise<boolean> {
  hooks.setLines({ status: action.progress, error: null });
  let response: unknown;
  try {
    response = await action.request();
  } catch (failure) {
    hooks.setLines({ status: null, error: failureMessage(failure, action.fallback) });
    return false;
  }
  action.onSuccess?.(response);
  hooks.setLines({ status: action.success ?? '已保存', error: null });
  hooks.reload();
  return true;
}
