/**
 * Opens an address in a new browsing window without an opener. Stand-in for
 * the kit's external opener until it lands; callers pass only addresses they
 * have checked.
 */
export function openExternalPage(address: string): void {
  window.open(address, '_blank', 'noopener,noreferrer');
}
