import { useState } from 'react';

/**
 * A place inside an open modal for the popovers of its selects. A modal hides
 * everything outside itself from assistive technology; a select's list of
 * options opened into the document body would be hidden with it (screen
 * readers and role queries then find no options). Rendering the list inside
 * the modal keeps it reachable.
 */
export function useModalPortal(): [(element: HTMLElement | null) => void, { portalContainer?: HTMLElement }] {
  const [container, setContainer] = useState<HTMLElement | null>(null);
  return [setContainer, container ? { portalContainer: container } : {}];
}
