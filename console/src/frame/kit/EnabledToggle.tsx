import { Switch } from '@heroui/react';
import { enabledLabel } from '../format';

export interface EnabledToggleProps {
  isEnabled: boolean;
  onChange: (next: boolean) => void;
  /** What the switch turns on and off (a rule, a route, a webhook); it is the switch's accessible name. */
  label: string;
  isDisabled?: boolean;
}

/** An on/off switch that shows "已启用" or "已停用" beside it. */
export function EnabledToggle({ isEnabled, onChange, label, isDisabled = false }: EnabledToggleProps) {
  return (
    // The state word stays outside the switch: as the switch's child it would replace `label` as its name.
    <span className="inline-flex items-center gap-2">
      <Switch size="sm" isSelected={isEnabled} onValueChange={onChange} isDisabled={isDisabled} aria-label={label} />
      <span className="text-tiny text-default-600">{enabledLabel(isEnabled)}</span>
    </span>
  );
}
