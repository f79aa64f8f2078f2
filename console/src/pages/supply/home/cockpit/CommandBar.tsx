import { Button, ButtonGroup, Dropdown, DropdownItem, DropdownMenu, DropdownTrigger, Select, SelectItem, Tab, Tabs } from '@heroui/react';
import { ChartColumn, EllipsisVertical } from 'lucide-react';
import { AutoTranslate } from '../../../../frame/autotranslate';
import { CommandStrip } from '../../../../frame/kit/CommandStrip';
import { urgentCount, type CockpitCommand, type QueueItem } from '../cockpitModel';

/** The cockpit's ranges: today, the last 7 days, the month so far; none chosen is the last 30 days. */
export type CockpitRange = 'today' | 'last7' | 'mtd';
export type CockpitLens = 'overview' | 'yield' | 'cash' | 'risk';

const RANGES: readonly { key: CockpitRange; title: string }[] = [
  { key: 'today', title: 'Today' },
  { key: 'last7', title: '7D' },
  { key: 'mtd', title: 'MTD' },
];

export interface CommandBarProps {
  command: CockpitCommand;
  queue: readonly QueueItem[];
  range?: CockpitRange | null;
  /** Choosing the pressed range again goes back to the last 30 days. */
  onRange?: (range: CockpitRange | null) => void;
  lens?: CockpitLens;
  onLens?: (lens: CockpitLens) => void;
  /** Called for the actions menu's "Refresh data"; the menu's other items only show. */
  onRefresh?: () => void;
}

const LENSES: { key: CockpitLens; title: string }[] = [
  { key: 'overview', title: 'Overview' },
  { key: 'yield', title: 'Yield' },
  { key: 'cash', title: 'Cash' },
  { key: 'risk', title: 'Risk' },
];

/** Who and what the cockpit covers, with the number of queue items that need action. */
export function CommandBar({ command, queue, onRefresh, range = null, onRange, lens = 'overview', onLens }: CommandBarProps) {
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
          <Tabs
            aria-label="Dashboard lens"
            size="sm"
            items={LENSES}
            selectedKey={lens}
            onSelectionChange={(key) => onLens?.(String(key) as CockpitLens)}
          >
            {(item) => <Tab key={item.key} title={item.title} />}
          </Tabs>
          <ButtonGroup size="sm" aria-label="统计范围" role="group">
            {RANGES.map((item) => (
              <Button
                key={item.key}
                variant={range === item.key ? 'solid' : 'flat'}
                color={range === item.key ? 'primary' : 'default'}
                aria-pressed={range === item.key}
                onPress={() => onRange?.(range === item.key ? null : item.key)}
              >
                {item.title}
              </Button>
            ))}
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
