/** Frame measures and the placement of a navigation group's popover. */

export const RAIL_WIDTH = 72;
export const POPOVER_WIDTH = 208;
export const POPOVER_GAP = 6;
export const TOP_BAR_HEIGHT = 56;
export const POPOVER_EDGE_MARGIN = 8;
export const POPOVER_OPEN_DELAY_MS = 60;
export const POPOVER_CLOSE_DELAY_MS = 220;

export type PopoverPlacement = { left: number; top: number } | { left: number; bottom: number };

/**
 * Level with the group button's top, or, for a button in the lower half of
 * the window, anchored at its bottom edge; never closer than 8 px to the
 * window edge.
 */
export function popoverPlacement(button: { top: number; bottom: number }, windowHeight: number): PopoverPlacement {
  const left = RAIL_WIDTH + POPOVER_GAP;
  const middle = (button.top + button.bottom) / 2;
  if (middle > windowHeight / 2) {
    return { left, bottom: Math.max(POPOVER_EDGE_MARGIN, windowHeight - button.bottom) };
  }
  return { left, top: Math.max(POPOVER_EDGE_MARGIN, button.top) };
}

/** Groups with a single item (dividers not counted) open no popover. */
export function hasPopover(itemCount: number): boolean {
  return itemCount > 1;
}
