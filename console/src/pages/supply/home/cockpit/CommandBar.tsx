import { Button, ButtonGroup, Dropdown, DropdownItem, DropdownMenu, DropdownTrigger, Select, SelectItem, Tab, Tabs } from '@heroui/react';
import { ChartColumn, EllipsisVertical } from 'lucide-react';
import { AutoTranslate } from '../../../../frame/autotranslate';
import { CommandStrip } from '../../../../frame/kit/CommandStrip';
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
  const tiles = [
    { label: 'Freshness', value: command.freshness },
    { label: 'Basis', value: command.basis },
    { label: 'Scope', value: command.scope },
    { label: 'Currency', value: command.currency },
    { label: 'Actions', value: `${urgent} urgent` },
  ];
  return (
    <CommandStrip
      marks={{ 'data-dashboard-section': 'command', 'data-dashboard-visual': 'hero-command-bar' }}
      shadow="sm"
      icon={<ChartColumn size={20} />}
      count={urgent}
      countColor={urgent > 0 ? 'warning' : 'success'}
      title={command.roleLabel}
      chip={command.scope}
      line={[command.dateRange, command.basis, command.currency].join(' · ')}
      tiles={tiles}
      tileColumns={5}
      actions={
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
      }
    />
  );
}
