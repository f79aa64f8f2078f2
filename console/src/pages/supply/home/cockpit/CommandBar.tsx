import { Badge, Button, ButtonGroup, Card, CardBody, Chip, Dropdown, DropdownItem, DropdownMenu, DropdownTrigger, Select, SelectItem, Tab, Tabs } from '@heroui/react';
import { ChartColumn, EllipsisVertical } from 'lucide-react';
import { AutoTranslate } from '../../../../frame/autotranslate';
import { urgentCount, type CockpitCommand, type QueueItem } from '../cockpitModel';

export interface CommandBarProps {
  command: CockpitCommand;
  queue: readonly QueueItem[];
  /** Called for the actions menu's "Refresh data"; the menu's other items only show. */
  onRefresh?: () => void;
}

const LENSES = [
  { key: 'overview', title: 'Overview' },
  { key: 'yield', title: 'Yield' },
  { key: 'cash', title: 'Cash' },
  { key: 'risk', title: 'Risk' },
];

/** Who and what the cockpit covers, with the number of queue items that need action. */
export function CommandBar({ command, queue, onRefresh }: CommandBarProps) {
  const urgent = urgentCount(queue);
  const boxes: [string, string][] = [
    ['Freshness', command.freshness],
    ['Basis', command.basis],
    ['Scope', command.scope],
    ['Currency', command.currency],
    ['Actions', `${urgent} urgent`],
  ];
  return (
    <Card data-dashboard-section="command" data-dashboard-visual="hero-command-bar" radius="sm" shadow="sm" className="border border-divider">
      <CardBody className="flex flex-col gap-4 p-4">
        <div className="flex flex-wrap items-center justify-between gap-4">
          <div className="flex min-w-0 items-center gap-3">
            <Badge content={urgent} color={urgent > 0 ? 'warning' : 'success'} size="sm" shape="rectangle">
              <span className="flex h-10 w-10 items-center justify-center rounded-small bg-primary-50 text-primary">
                <ChartColumn size={20} aria-hidden />
              </span>
            </Badge>
            <div className="min-w-0">
              <div className="flex flex-wrap items-center gap-2">
                <h2 className="text-medium font-semibold text-foreground">{command.roleLabel}</h2>
                <Chip size="sm" color="primary" variant="flat">
                  {command.scope}
                </Chip>
              </div>
              <p className="text-tiny text-default-500">{[command.dateRange, command.basis, command.currency].join(' · ')}</p>
            </div>
          </div>
          <div className="flex flex-wrap items-center gap-2">
            <Tabs aria-label="Dashboard lens" size="sm" items={LENSES}>
              {(lens) => <Tab key={lens.key} title={lens.title} />}
            </Tabs>
            <ButtonGroup size="sm" variant="flat">
              <Button>Today</Button>
              <Button>7D</Button>
              <Button>MTD</Button>
            </ButtonGroup>
            <Select
              aria-label="Dashboard currency"
              size="sm"
              className="w-24"
              selectedKeys={[command.currency]}
              disallowEmptySelection
            >
              <SelectItem key={command.currency}>{command.currency}</SelectItem>
            </Select>
            <Dropdown>
              <DropdownTrigger>
                <Button isIconOnly size="sm" variant="flat" aria-label="Dashboard actions">
                  <EllipsisVertical size={16} aria-hidden />
                </Button>
              </DropdownTrigger>
              {/* the menu is portalled out of the page's translated subtree, so each item carries its own wrapper */}
              <DropdownMenu aria-label="Dashboard actions" onAction={(key) => (key === 'refresh' ? onRefresh?.() : undefined)}>
                <DropdownItem key="refresh" textValue="Refresh data">
                  <AutoTranslate>Refresh data</AutoTranslate>
                </DropdownItem>
                <DropdownItem key="report" textValue="Open report">
                  <AutoTranslate>Open report</AutoTranslate>
                </DropdownItem>
                <DropdownItem key="alerts" textValue="Review alerts">
                  <AutoTranslate>Review alerts</AutoTranslate>
                </DropdownItem>
              </DropdownMenu>
            </Dropdown>
          </div>
        </div>
        <div className="grid grid-cols-2 gap-2 sm:grid-cols-5">
          {boxes.map(([label, value]) => (
            <div key={label} className="rounded-small border border-divider bg-default-50 px-3 py-2">
              <div className="text-tiny text-default-500">{label}</div>
              <div className="truncate text-small font-medium text-foreground">{value}</div>
            </div>
          ))}
        </div>
      </CardBody>
    </Card>
  );
}
