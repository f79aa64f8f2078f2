/**
 * A typed list ("a, b  c,,a") as its distinct pieces in first-seen order:
 * split at runs of blanks and commas, trimmed, empty pieces dropped.
 */
export function splitListText(text: string | null | undefined): string[] {
  const seen = new Set<string>();
  for (const piece of (text ?? '').split(/[\s,]+/)) {
    const trimmed = piece.trim();
    if (trimmed !== '') seen.add(trimmed);
  }
  return [...seen];
}
