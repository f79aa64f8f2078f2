import { Button } from '@heroui/react';

/** A record id shown as a link that puts the id into a form field when pressed. */
export function IdLink({ id, label, onPress }: { id: string; label: string; onPress: () => void }) {
  return (
    <Button size="sm" variant="light" color="primary" className="h-6 min-w-0 px-1 font-mono" aria-label={`${label} ${id}`} onPress={onPress}>
      <span translate="no">{id}</span>
    </Button>
  );
}
