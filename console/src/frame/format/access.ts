/** Who may create media apps, ad spaces and ad units. No scope list means no restriction. */
export function canCreateInventory(scopes?: readonly string[] | null): boolean {
  if (scopes === null || scopes === undefined) return true;
  return scopes.includes('platform:monetization:manage') || scopes.includes('monetization:ad-unit:create');
}
