import { Autocomplete, AutocompleteItem } from '@heroui/react';
import { useMemo, type KeyboardEvent } from 'react';

export interface CompanyPickerProps {
  label: string;
  placeholder: string;
  /** Companies from the login history, newest first. */
  companies: readonly string[];
  value: string;
  onChoose: (company: string) => void;
  onForget: (company: string) => void;
  onKeyDown: (event: KeyboardEvent) => void;
  isDisabled: boolean;
  inputClassNames: Record<string, string>;
}

/**
 * The company field with the login history to pick from, each entry with its own
 * "forget" control. It is a chunk of its own: the combo box and its popover are only
 * fetched for someone who has signed in on this device before.
 */
export default function CompanyPicker({
  label,
  placeholder,
  companies,
  value,
  onChoose,
  onForget,
  onKeyDown,
  isDisabled,
  inputClassNames,
}: CompanyPickerProps) {
  const items = useMemo(() => companies.map((name) => ({ name })), [companies]);
  return (
    <Autocomplete
      label={label}
      placeholder={placeholder}
      labelPlacement="outside"
      allowsCustomValue
      menuTrigger="focus"
      defaultFilter={() => true}
      defaultItems={items}
      inputValue={value}
      onInputChange={onChoose}
      onSelectionChange={(key) => {
        if (key !== null) onChoose(String(key));
      }}
      onKeyDown={onKeyDown}
      isDisabled={isDisabled}
      isClearable={false}
      inputProps={{ classNames: inputClassNames, name: 'company' }}
      popoverProps={{ classNames: { content: 'lumora-auth-login-popover' } }}
    >
      {(item) => (
        <AutocompleteItem
          key={item.name}
          textValue={item.name}
          endContent={
            <span
              role="button"
              tabIndex={-1}
              aria-label={`删除 ${item.name} 的登录历史`}
              className="cursor-pointer rounded px-1 text-white/60 hover:text-white"
              onPointerDown={(e) => {
                e.preventDefault();
                e.stopPropagation();
              }}
              onPointerUp={(e) => e.stopPropagation()}
              onClick={(e) => {
                e.preventDefault();
                e.stopPropagation();
                onForget(item.name);
              }}
            >
              ×
            </span>
          }
        >
          {item.name}
        </AutocompleteItem>
      )}
    </Autocomplete>
  );
}
