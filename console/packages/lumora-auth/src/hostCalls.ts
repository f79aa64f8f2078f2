/**
 * The command and event plumbing to the desktop host.  The host object is
 * looked up by name on every call, so a page outside the host (a browser)
 * simply never finds it and every operation becomes its documented no-op.
 */
import { computeUserKey } from './jwt';
import type { TokenSet } from './types';

export const HOST_OBJECT_NAME = '__LUMORA_HOST__';

export interface HostEvent<T = unknown> {
  event: string;
  payload: T;
}

export interface HostObject {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: HostEvent) => void): Promise<() => void>;
}

/** Answer of `read_session_credential`. */
export interface SessionCredential {
  loggedOut: boolean;
  accessToken: string;
  refreshToken: string;
  idToken: string | null;
  expiresAt: number;
  orgId: string | null;
  userKey: string;
  scopes: string[];
  updatedBy: string;
  updatedAt: number;
}

/** The console's form of the host's conditional-write expectation. */
export interface HostGuard {
  accessToken: string | null;
  refreshToken: string | null;
  userKey: string | null;
  updatedAt: number | null;
}

/** Arguments of `write_session_credential`: the record as it is read back, less what the host sets, plus what it replaces. */
export type WriteSessionArgs = Omit<SessionCredential, 'loggedOut' | 'updatedAt'> & {
  expectedSession?: HostGuard;
  [extra: string]: unknown;
};

type NoArgs = Record<string, never>;

/** Every command the desktop host answers: its arguments and its answer. */
export interface HostCommands {
  write_session_credential: { args: WriteSessionArgs; answer: null };
  read_session_credential: { args: NoArgs; answer: SessionCredential | null };
  clear_session_credential: { args: NoArgs; answer: null };
  take_pending_sso_results: { args: NoArgs; answer: string[] };
  take_pending_launcher_handoffs: { args: NoArgs; answer: string[] };
  /** Answered by the host's bridge itself (links open in the system browser). */
  shell_open: { args: { url: string }; answer: null };
}

export type HostCommandName = keyof HostCommands;

/**
 * The names of `HostCommands`, one per line: the host's tests read this list and hold
 * it equal to the commands the host has.
 */
export const HOST_COMMAND_NAMES = Object.keys({
  write_session_credential: true,
  read_session_credential: true,
  clear_session_credential: true,
  take_pending_sso_results: true,
  take_pending_launcher_handoffs: true,
  shell_open: true,
} satisfies Record<HostCommandName, true>) as HostCommandName[];

export const ALL_NULL_GUARD: HostGuard = Object.freeze({
  accessToken: null,
  refreshToken: null,
  userKey: null,
  updatedAt: null,
}) as HostGuard;

function hostObject(): HostObject | null {
  const candidate = (globalThis as unknown as Record<string, unknown>)[HOST_OBJECT_NAME] as Partial<HostObject> | undefined;
  if (candidate && typeof candidate.invoke === 'function' && typeof candidate.listen === 'function') {
    return candidate as HostObject;
  }
  return null;
}

export function isDesktopHost(): boolean {
  return hostObject() !== null;
}

export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

const MISSING_COMMAND = /unknown command|command .*not found|not found.*command/i;

/** Whether a host error says the host lacks the command (an older host). */
export function isMissingCommand(error: unknown): boolean {
  return MISSING_COMMAND.test(errorText(error));
}

export function isSessionChanged(error: unknown): boolean {
  return errorText(error).includes('session changed');
}

function asError(error: unknown): Error {
  return error instanceof Error ? error : new Error(errorText(error));
}

/** Calls a host command directly (no queue).  Rejects outside the host. */
export async function callHost<K extends HostCommandName>(name: K, args?: HostCommands[K]['args']): Promise<HostCommands[K]['answer']> {
  const host = hostObject();
  if (!host) throw new Error('desktop host not available');
  try {
    return (await host.invoke(name, args ?? {})) as HostCommands[K]['answer'];
  } catch (error) {
    throw asError(error);
  }
}

/** Subscribes to a host event.  Rejects outside the host. */
export async function listenHost<T = unknown>(event: string, handler: (event: HostEvent<T>) => void): Promise<() => void> {
  const host = hostObject();
  if (!host) throw new Error('desktop host not available');
  return host.listen(event, handler as (event: HostEvent) => void);
}

// The call queue: host writes and clears run one after another, in call order.
let latest: Promise<void> = Promise.resolve();
let settled: Promise<void> = Promise.resolve();

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
const BUSY_RETRY_DELAYS = [100, 200];

async function runWithRetries<K extends HostCommandName>(name: K, args: HostCommands[K]['args']): Promise<void> {
  for (let attempt = 0; ; attempt++) {
    try {
      await callHost(name, args);
      return;
    } catch (error) {
      if (isMissingCommand(error)) return;
      if (errorText(error).includes('session lock busy') && attempt < BUSY_RETRY_DELAYS.length) {
        await sleep(BUSY_RETRY_DELAYS[attempt]);
        continue;
      }
      throw error;
    }
  }
}

export function invokeHostCommand<K extends HostCommandName>(name: K, args?: HostCommands[K]['args']): Promise<void> {
  if (!isDesktopHost()) return Promise.resolve();
  const task = settled.then(() => runWithRetries(name, args ?? ({} as HostCommands[K]['args'])));
  latest = task;
  settled = task.catch(() => undefined);
  return task;
}

/** The most recently queued host write or clear (may reject). */
export function latestHostPush(): Promise<void> {
  return latest;
}

/** Resolves once every queued host write or clear has finished, successfully or not. */
export function hostQueueSettled(): Promise<void> {
  return settled;
}

function pageHostName(): string {
  try {
    return globalThis.location?.hostname || 'desktop';
  } catch {
    return 'desktop';
  }
}

export function pushSessionToHost(tokens: TokenSet, guard?: HostGuard | null): Promise<void> {
  const args: WriteSessionArgs = {
    ...tokens,
    // The host takes whole milliseconds only.
    expiresAt: Math.floor(tokens.expiresAt),
    idToken: tokens.idToken || null,
    orgId: tokens.orgId || null,
    userKey: computeUserKey(tokens.accessToken, tokens.orgId),
    scopes: tokens.scopes ?? [],
    updatedBy: pageHostName(),
  };
  if (guard) args.expectedSession = { ...guard };
  return invokeHostCommand('write_session_credential', args);
}

/** Reads the host credential; a host without the command answers nothing. */
export async function readHostCredential(): Promise<SessionCredential | null> {
  try {
    const value = await callHost('read_session_credential');
    return value && typeof value === 'object' ? value : null;
  } catch (error) {
    if (isMissingCommand(error)) return null;
    throw error;
  }
}

export function clearHostSession(): Promise<void> {
  return invokeHostCommand('clear_session_credential');
}
