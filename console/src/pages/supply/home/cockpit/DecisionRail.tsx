import {
  Accordion,
  AccordionItem,
  Button,
  Card,
  CardBody,
  Chip,
  Drawer,
  DrawerBody,
  DrawerContent,
  DrawerFooter,
  DrawerHeader,
} from '@heroui/react';
import { ArrowRight, ListChecks } from 'lucide-react';
import { useState } from 'react';
import { AutoTranslate } from '../../../../frame/autotranslate';
import { toneChipColor } from '../../../../frame/format';
import type { CockpitCommand, QueueItem } from '../cockpitModel';

export interface DecisionRailProps {
  queue: readonly QueueItem[];
  command: CockpitCommand;
}

function DetailBox({ label, value }: { label: string; value: string }) {
  return (
    <div className="rounded-small border border-divider bg-default-50 px-3 py-2">
      <div className="text-tiny text-default-500">{label}</div>
      <div className="text-small text-foreground">{value}</div>
    </div>
  );
}

/** The queued items that need a decision; each opens a small drawer with its detail. */
export function DecisionRail({ queue, command }: DecisionRailProps) {
  const [activeIndex, setActiveIndex] = useState(0);
  const [drawerOpen, setDrawerOpen] = useState(false);
  // After a reload the queue may be shorter; fall back to the first item.
  const active: QueueItem | undefined = queue[activeIndex] ?? queue[0];
  const activeColor = active ? toneChipColor(active.severity) : 'default';

  return (
    <Card data-dashboard-section="priority-queue" data-dashboard-visual="decision-rail" radius="sm" shadow="sm" className="border border-divider">
      <CardBody className="flex flex-col gap-3 p-4">
        <div className="flex items-center gap-2">
          <ListChecks size={18} aria-hidden className="text-primary" />
          <h3 className="text-small font-semibold text-foreground">Decision rail</h3>
          <Chip size="sm" variant="flat">
            {queue.length}
          </Chip>
        </div>
        <Accordion variant="splitted" selectionMode="multiple" defaultExpandedKeys={['0']} className="px-0">
          {queue.map((item, index) => (
            <AccordionItem
              key={String(index)}
              aria-label={item.label}
              title={
                <span className="flex flex-wrap items-center gap-2">
                  <Chip size="sm" variant="flat" color={toneChipColor(item.severity)}>
                    {item.object}
                  </Chip>
                  <span className="text-small font-medium">{item.label}</span>
                </span>
              }
            >
              <div className="flex flex-col items-start gap-3 pb-2">
                <p className="text-small text-default-600">{item.impact}</p>
                <Button
                  size="sm"
                  variant="flat"
                  color={toneChipColor(item.severity)}
                  endContent={<ArrowRight size={14} aria-hidden />}
                  data-dashboard-action="queue-primary"
                  onPress={() => {
                    setActiveIndex(index);
                    setDrawerOpen(true);
                  }}
                >
                  {item.action}
                </Button>
              </div>
            </AccordionItem>
          ))}
        </Accordion>
      </CardBody>
      <Drawer isOpen={drawerOpen} onOpenChange={setDrawerOpen} placement="right" size="sm">
        <DrawerContent data-dashboard-visual="action-drawer">
          {/* The drawer is portalled out of the page's translated subtree, so it
              carries its own translation wrapper. */}
          {(close) => (
            <AutoTranslate>
              <DrawerHeader className="flex flex-col gap-1">
                <span>{active?.label ?? 'Action detail'}</span>
                <span className="text-small font-normal text-default-500">{active?.object ?? command.scope}</span>
              </DrawerHeader>
              <DrawerBody className="flex flex-col gap-3">
                <DetailBox label="Impact" value={active?.impact ?? 'No active item.'} />
                <div className="grid grid-cols-2 gap-3">
                  <DetailBox label="Scope" value={command.scope} />
                  <DetailBox label="Freshness" value={command.freshness} />
                </div>
              </DrawerBody>
              <DrawerFooter>
                <Button variant="light" onPress={close}>
                  Close
                </Button>
                <Button color={activeColor} onPress={close}>
                  {active?.action ?? 'Open'}
                </Button>
              </DrawerFooter>
            </AutoTranslate>
          )}
        </DrawerContent>
      </Drawer>
    </Card>
  );
}
