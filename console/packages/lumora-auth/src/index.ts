export type { TokenSet } from './types';
export {
  DEFAULT_API_BASE,
  PRODUCT_NOT_AUTHORIZED,
  assertProductScopes,
  getProductId,
  resolveApiBase,
  setProductId,
  type ServiceOptions,
} from './config';
export { computeUserKey, decodeJwtPayload } from './jwt';
export {
  clearTokens,
  getAccessToken,
  getCurrentUserKey,
  getDisplayName,
  getScopes,
  getSelectedOrgId,
  getValidTokens,
  isAuthenticated,
  onTokensChanged,
  onUserChanged,
  readTokens,
  storeTokens,
} from './tokenStore';
export {
  authFetch,
  checkProductAccess,
  exchangeLauncherHandoff,
  exchangeSsoTicket,
  keepAliveTick,
  listenHostSessionEvents,
  logout,
  passwordLogin,
  refreshTokens,
  restoreSession,
  tokenSetFromAnswer,
  type LogoutOptions,
  type PasswordCredentials,
  type TokenAnswer,
} from './session';
export {
  callHost,
  clearHostSession,
  invokeHostCommand,
  isDesktopHost,
  latestHostPush,
  pushSessionToHost,
  HOST_COMMAND_NAMES,
  type HostCommandName,
  type HostCommands,
  type HostGuard,
  type SessionCredential,
} from './hostCalls';
export { adoptHostSession, readHostGuard, syncWithHost } from './hostSync';
export { createIdentityHooks, getUser, hasAnyScope, type AuthUser, type IdentityHooks } from './identity';
export { AuthProvider, useAuth, type AuthContextValue, type AuthState } from './AuthProvider';
export { RequireAuth } from './RequireAuth';
export { ProductAccessGate } from './ProductAccessGate';
export { UserKeyedRemount } from './UserKeyedRemount';
export { HostBridgeListener } from './HostBridgeListener';
export {
  addHistory,
  clearHistory,
  deletePassword,
  encryptedPasswordStore,
  getHistoryUsername,
  listHistoryCompanies,
  loadPassword,
  removeHistoryCompany,
  savePassword,
  type PasswordStore,
} from './loginHistory';
export { LoginPage, type LoginPageProps } from './LoginPage';
export { SsoResultPage, safeReturnPath, type SsoResultPageProps } from './SsoResultPage';
export { LoginScreen, ConsoleSsoResultPage, MONETIZATION_BRAND_GRADIENT } from './consoleScreens';
export { FeishuIcon, DingtalkIcon, WecomIcon, type SsoProvider } from './ssoProviders';
export { LOGIN_TEXTS, SSO_REASON_TEXTS } from './loginTexts';
