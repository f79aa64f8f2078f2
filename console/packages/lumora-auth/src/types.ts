/** The console's sign-in record. */
export interface TokenSet {
  accessToken: string;
  refreshToken: string;
  idToken: string;
  /** Expiry of the access token, epoch milliseconds. */
  expiresAt: number;
  orgId: string;
  scopes?: string[];
}
