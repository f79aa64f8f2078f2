import { createContext, useContext } from 'react';
import type { ApiRequest } from 'lumora-shell';
import { API_BASE, API_ORIGIN } from '../api/config';
import { shellRequest } from '../api/shellClient';

/** Where the console reaches its backend; tests point it at a loopback server. */
export interface ConsoleConfig {
  /** Origin + "/api/v1". */
  apiBase: string;
  /** The service origin. */
  apiOrigin: string;
  /** The shell transport. */
  request: ApiRequest;
}

export const DEFAULT_CONSOLE_CONFIG: ConsoleConfig = { apiBase: API_BASE, apiOrigin: API_ORIGIN, request: shellRequest };

export const ConsoleConfigContext = createContext<ConsoleConfig>(DEFAULT_CONSOLE_CONFIG);

export function useConsoleConfig(): ConsoleConfig {
  return useContext(ConsoleConfigContext);
}
