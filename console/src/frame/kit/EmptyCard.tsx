import { Card, CardBody } from '@heroui/react';

/** A shadowless card with its label centred vertically. */
export function EmptyCard({ label }: { label: string }) {
  return (
    <Card shadow="none" className="border border-divider">
      <CardBody className="flex min-h-28 items-center justify-center">
        <span className="text-small font-medium text-default-500">{label}</span>
      </CardBody>
    </Card>
  );
}
