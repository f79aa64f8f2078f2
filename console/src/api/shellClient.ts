import { getAccessToken, readTokens } from 'lumora-auth';
import { createApiClient, type ApiRequest } from 'lumora-shell';
import { API_ORIGIN } from './config';

/** Organization of the stored tokens, else the last selected one. */
function selectedOrganization(): string | null {
  const fromTokens = readTokens()?.orgId;
  if (fromTokens) return fromTokens;
  try {
    return window.localStorage.getItem('selected_org_id');
  } catch {
    return null;
  }
}

/** The console's one shell transport: the frame's current user, avatar and notifications. */
export const shellRequest: ApiRequest = createApiClient({
  baseUrl: API_ORIGIN,
  tokenProvider: async () => getAccessToken(),
  orgIdProvider: selectedOrganization,
});
