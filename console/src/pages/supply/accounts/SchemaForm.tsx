import { Button, Input } from '@heroui/react';
import { useRef, type ReactNode } from 'react';
import type { CredentialField } from '../networks/networkModel';
import type { FieldErrors, FormValues } from './accountsModel';

export interface SchemaFormProps {
  schema: readonly CredentialField[];
  values: FormValues;
  errors: FieldErrors;
  onChange: (fieldCode: string, value: string) => void;
  /** Draws fields marked `customComponent`; without it they are drawn like the others. */
  renderCustom?: (field: CredentialField) => ReactNode;
  /**
   * The field that carries the network's grant. An "oauth" field is never
   * typed: its button moves the user to this field instead.
   */
  grantField?: string;
  isDisabled?: boolean;
}

const INPUT_TYPES: Readonly<Record<string, string>> = { password: 'password', url: 'url' };

/** A credential schema as a one-column form. */
export function SchemaForm({ schema, values, errors, onChange, renderCustom, grantField, isDisabled }: SchemaFormProps) {
  const inputs = useRef(new Map<string, HTMLInputElement>());
  return (
    <div className="grid grid-cols-1 gap-3">
      {schema.map((field) => {
        if (field.customComponent && renderCustom) return <div key={field.fieldCode}>{renderCustom(field)}</div>;
        if (field.type === 'oauth') {
          return (
            <div key={field.fieldCode} className="flex flex-col gap-1">
              <Button
                variant="flat"
                color="primary"
                isDisabled={isDisabled}
                onPress={() => (grantField ? inputs.current.get(grantField)?.focus() : undefined)}
              >
                {field.label}
              </Button>
              <span className="text-tiny text-default-500">授权由已保存授权提供</span>
            </div>
          );
        }
        const password = field.type === 'password';
        const error = errors[field.fieldCode];
        return (
          <Input
            variant="bordered"
            key={field.fieldCode}
            ref={(element: HTMLInputElement | null) => {
              if (element) inputs.current.set(field.fieldCode, element);
              else inputs.current.delete(field.fieldCode);
            }}
            label={field.label}
            type={INPUT_TYPES[field.type] ?? 'text'}
            // a secret typed here is a new one; the browser must not offer or save a stored password
            autoComplete={password ? 'new-password' : 'off'}
            isRequired={field.required}
            value={values[field.fieldCode] ?? ''}
            description={field.helpText}
            isInvalid={error !== undefined}
            errorMessage={error}
            isDisabled={isDisabled}
            onValueChange={(value) => onChange(field.fieldCode, value)}
          />
        );
      })}
    </div>
  );
}
